// The XML parser against pugixml on the same generated skin-like document of
// about 1 MB. Both parse in one run; the ratio of their throughputs is printed
// at the end. Throughput counts the document's UTF-8 bytes for both (the
// document is ASCII, so that is also its number of UTF-16 code units).
#include "skin/xml/CXmlNode.h"

#include <QString>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <string>

namespace
{

// Dialogs of skinned controls, texts with references and escapes, comments:
// what the skin descriptions hold, repeated to about `bytes`.
std::string SkinDocument(size_t bytes)
{
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- generated skin -->\n<skin version=\"1\">\n";
    char line[512];
    for (int d = 0; doc.size() < bytes; ++d) {
        std::snprintf(
            line, sizeof line,
            "  <dialog name=\"dialog%d\" width=\"800\" height=\"600\" bitmap=\"images/dialog%d.bmp\" "
            "transparent=\"255,0,255\">\n",
            d, d);
        doc += line;
        // Control names and bitmaps differ from dialog to dialog, as in a
        // real skin; coordinates and sizes repeat.
        for (int c = 0; c < 20; ++c) {
            std::snprintf(line, sizeof line,
                          "    <button name=\"d%d_button%d\" x=\"%d\" y=\"%d\" width=\"32\" height=\"24\" "
                          "image=\"images\\\\d%d\\\\button%d.bmp\" tooltip=\"Play &amp; pause\"/>\n",
                          d, c, 10 * c, 5 * c, d, c);
            doc += line;
            std::snprintf(line, sizeof line,
                          "    <text name=\"d%d_text%d\" font=\"Arial\" size=\"12\" color=\"#FFFFFF\">"
                          "Recording %d of dialog %d &lt;front&gt; and rear</text>\n",
                          d, c, c, d);
            doc += line;
        }
        doc += "    <!-- list of recordings -->\n"
               "    <list name=\"file_list\" x=\"10\" y=\"300\" width=\"400\" height=\"200\">\n"
               "      <column width=\"50\">Type</column><column width=\"160\">Date</column>\n"
               "    </list>\n  </dialog>\n";
    }
    doc += "</skin>\n";
    return doc;
}

const std::string &Document()
{
    static const std::string doc = SkinDocument(1 << 20);
    return doc;
}

// The size of the largest shipped skin description (the main window's).
const std::string &SkinSizedDocument()
{
    static const std::string doc = SkinDocument(16 << 10);
    return doc;
}

void ParseWithCXmlNode(benchmark::State &state, const std::string &document)
{
    const QString text = QString::fromUtf8(document.data(), qsizetype(document.size()));
    for (auto _ : state) {
        CXmlParseState parse;
        CXmlNode root;
        const qsizetype end = root.Parse(text, parse);
        if (end < 0 || parse.errorOccurred)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root.Children().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document.size()));
}

void ParseWithPugixml(benchmark::State &state, const std::string &document)
{
    for (auto _ : state) {
        pugi::xml_document doc;
        const pugi::xml_parse_result result =
            doc.load_buffer(document.data(), document.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!result)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child().internal_object());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document.size()));
}

void BM_CXmlNode(benchmark::State &state)
{
    ParseWithCXmlNode(state, Document());
}
BENCHMARK(BM_CXmlNode)->Unit(benchmark::kMillisecond);

void BM_Pugixml(benchmark::State &state)
{
    ParseWithPugixml(state, Document());
}
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond);

// A document of a real skin's size, where a parse is a few small allocations.
void BM_CXmlNodeSkinSized(benchmark::State &state)
{
    ParseWithCXmlNode(state, SkinSizedDocument());
}
BENCHMARK(BM_CXmlNodeSkinSized)->Unit(benchmark::kMicrosecond);

void BM_PugixmlSkinSized(benchmark::State &state)
{
    ParseWithPugixml(state, SkinSizedDocument());
}
BENCHMARK(BM_PugixmlSkinSized)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's throughput for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto bytes = run.counters.find("bytes_per_second");
            if (bytes == run.counters.end())
                continue;
            // With repetitions the median stands for the benchmark.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median)
                throughput[run.run_name.function_name] = bytes->second.value / 1e6;
        }
    }
    std::map<std::string, double> throughput; // MB/s
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.throughput["BM_CXmlNode"];
    const double pugi = reporter.throughput["BM_Pugixml"];
    std::printf("document: %zu bytes\nCXmlNode: %.1f MB/s\npugixml:  %.1f MB/s\nratio:    %.2f\n",
                Document().size(), ours, pugi, pugi > 0 ? ours / pugi : 0.0);
    benchmark::Shutdown();
    return 0;
}
