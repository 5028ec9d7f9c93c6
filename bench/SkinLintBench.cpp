// The skin lint on hostile sizes: one element with many attributes, and many
// control elements (more than a skin may make), each beside a plain parse of
// the same text. The time per attribute and per control stays flat as the
// counts grow: lint reads each start tag once and makes at most the capped
// number of controls.
#include "BenchSupport.h"

#include "skin/loader/CSkinLint.h"
#include "skin/xml/CXmlNode.h"

#include <QString>

namespace
{

QString ManyAttributes(int count)
{
    QString xml = QStringLiteral(R"(<skin width="100" height="100"><text name="t")");
    for (int i = 0; i < count; ++i)
        xml += QStringLiteral(R"( a%1="1")").arg(i);
    return xml + QStringLiteral(">x</text></skin>");
}

QString ManyControls(int count)
{
    QString xml = QStringLiteral(R"(<skin width="100" height="100">)");
    for (int i = 0; i < count; ++i)
        xml +=
            QStringLiteral(R"(<control name="c%1" type="static" width="10" height="10">s</control>)").arg(i);
    return xml + QStringLiteral("</skin>");
}

void Lint(benchmark::State &state, const QString &xml)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(skin::CSkinLint::Check(xml).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Parse(benchmark::State &state, const QString &xml)
{
    for (auto _ : state) {
        CXmlParseState parse;
        CXmlNode root;
        benchmark::DoNotOptimize(root.Parse(xml, parse));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LintAttributes(benchmark::State &state)
{
    Lint(state, ManyAttributes(int(state.range(0))));
}
BENCHMARK(BM_LintAttributes)->Arg(15000)->Arg(30000)->Arg(60000)->Arg(120000)->Unit(benchmark::kMillisecond);

void BM_ParseAttributes(benchmark::State &state)
{
    Parse(state, ManyAttributes(int(state.range(0))));
}
BENCHMARK(BM_ParseAttributes)->Arg(15000)->Arg(30000)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_LintControls(benchmark::State &state)
{
    Lint(state, ManyControls(int(state.range(0))));
}
BENCHMARK(BM_LintControls)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ParseControls(benchmark::State &state)
{
    Parse(state, ManyControls(int(state.range(0))));
}
BENCHMARK(BM_ParseControls)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWidgetBenchmarks(argc, argv);
}
