// Kinds of GStreamer errors, as the player tells them.

#include "playback/PlaybackFailure.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

using playback::FailureOf;
using playback::PlaybackFailure;

// Domain and code must be judged together, because GStreamer numbers the codes afresh in each
// domain: GST_STREAM_ERROR_FAILED and GST_CORE_ERROR_FAILED are both 1.
TEST(PlaybackFailure, ErrorsByDomainAndCode)
{
    // The resource and core domains are split by code. A resource that is not found or cannot be
    // read counts as missing, while a busy one, or one that cannot be opened for writing, counts
    // as the device. A missing plugin is a matter of format, a failed state change one of the
    // device.
    const struct {
        GQuark domain;
        int code;
        PlaybackFailure kind;
    } cases[] = {
        {GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, PlaybackFailure::FileDamaged},
        {GST_STREAM_ERROR, GST_STREAM_ERROR_DEMUX, PlaybackFailure::FileDamaged},
        {GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED, PlaybackFailure::FileDamaged},
        {GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND, PlaybackFailure::FormatNotSupported},
        {GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE, PlaybackFailure::FormatNotSupported},
        {GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN, PlaybackFailure::FormatNotSupported},
        {GST_CORE_ERROR, GST_CORE_ERROR_NEGOTIATION, PlaybackFailure::FormatNotSupported},
        {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND, PlaybackFailure::ResourceMissing},
        {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, PlaybackFailure::ResourceMissing},
        {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_BUSY, PlaybackFailure::Device},
        {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_WRITE, PlaybackFailure::Device},
        {GST_CORE_ERROR, GST_CORE_ERROR_STATE_CHANGE, PlaybackFailure::Device},
        {GST_LIBRARY_ERROR, GST_LIBRARY_ERROR_INIT, PlaybackFailure::Device},
    };
    for (const auto &c : cases) {
        // One check serves the whole table, so the trace names the domain and code of the row that
        // failed.
        SCOPED_TRACE(testing::Message() << g_quark_to_string(c.domain) << " " << c.code);
        EXPECT_EQ(FailureOf(c.domain, c.code), c.kind);
    }
    EXPECT_EQ(playback::FailureText(PlaybackFailure::FileDamaged), "file damaged");
    EXPECT_EQ(playback::FailureText(PlaybackFailure::Device), "device");
}
