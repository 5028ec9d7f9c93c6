// Data-track lines through both line parsers. The input is split at '\n'
// into lines, so one run also exercises a parser across consecutive lines.
// Besides the sanitizers, a record that breaks an invariant aborts.
#include "drivingdata/CGps.h"
#include "drivingdata/CTextParser.h"
#include "drivingdata/CV900Parser.h"

#include <QByteArrayView>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckRecords(const drivingdata::CTextParser &parser, std::int32_t result, int axisLimit)
{
    Check(parser.GSensorFlag() + parser.PulseFlag() <= 1);
    if (parser.GSensorFlag()) {
        Check(result == 1);
        for (int v : {parser.CurrentSample().x, parser.CurrentSample().y, parser.CurrentSample().z})
            Check(v >= -axisLimit + axisLimit / 128 && v <= axisLimit);
    }
    const drivingdata::CGps &fix = parser.CurrentFix();
    // No view may ever be handed a non-finite number.
    for (float v : {fix.latitude, fix.longitude, fix.speed, fix.course})
        Check(std::isfinite(v));
    Check(fix.valid == 0 || fix.valid == 1);
    Check(fix.time >= 0);
    Check(std::isfinite(parser.CurrentPulse().speed));
    Check(std::isfinite(drivingdata::ToDegrees(fix.latitude * 0.01)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static drivingdata::CTextParser base;
    static drivingdata::CV900Parser model;
    model.SetPulseSwitch(1);

    const QByteArrayView input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    qsizetype start = 0;
    std::int32_t tag = 0;
    while (start <= input.size()) {
        qsizetype end = input.indexOf('\n', start);
        if (end < 0)
            end = input.size();
        const QByteArrayView line = input.sliced(start, end - start);
        CheckRecords(base, base.ParseLine(tag, line), 128);
        CheckRecords(model, model.ParseLine(tag, line), 640);

        drivingdata::CGps fix;
        fix.ParseRmc(tag, line);
        for (float v : {fix.latitude, fix.longitude, fix.speed, fix.course})
            Check(std::isfinite(v));
        tag += 100;
        start = end + 1;
    }
    return 0;
}
