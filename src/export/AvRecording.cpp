#include "export/AvRecording.h"

#include "platform/UserFile.h"
#include "platform/av/AvIndex.h"
#include "recordings/repair/CMp4TopLevel.h"

#include <sys/stat.h>

namespace exporting
{

AvInputPtr OpenRecording(const QString &path, QString &error)
{
    const platform::UniqueFd fd = platform::OpenRegularFile(path, error);
    if (!fd.IsValid())
        return nullptr;
    // The descriptor's own entry names the inode checked above, whatever
    // the path names by now.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.Get());
    AVFormatContext *raw = nullptr;
    const int rc = avformat_open_input(&raw, self.constData(), av_find_input_format("mov"), nullptr);
    if (rc < 0) {
        error = QStringLiteral("%1 cannot be read as a recording: %2").arg(path, AvErrorText(rc));
        // A recording cut short by power loss has no index; repair rebuilds one.
        if (recordings::IsCutShort(path))
            error +=
                QStringLiteral(" (it was cut short: `dashplay-cli repair %1 OUT` rebuilds a playable copy "
                               "to export from)")
                    .arg(path);
        return nullptr;
    }
    AvInputPtr input(raw);
    // The same rule as playback's probe: an index that claims more than the
    // file holds is refused, not followed.
    struct stat info {
    };
    // The mov demuxer builds the index from the moov as it opens.
    if (::fstat(fd.Get(), &info) == 0)
        for (unsigned i = 0; i < input->nb_streams; ++i)
            if (!platform::IndexInsideFile(input->streams[i], info.st_size)) {
                error =
                    QStringLiteral("%1 cannot be read as a recording: its index lists samples beyond the end "
                                   "of the file (%2 bytes)")
                        .arg(path)
                        .arg(qint64(info.st_size));
                return nullptr;
            }
    return input;
}

AVStream *DataTrackOf(AVFormatContext *input)
{
    // A null input gives null; of several matching tracks the first wins.
    for (unsigned i = 0; input && i < input->nb_streams; ++i) {
        const AVCodecParameters *par = input->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_SUBTITLE &&
            (par->codec_id == AV_CODEC_ID_MOV_TEXT || par->codec_tag == MKTAG('t', 'x', '3', 'g') ||
             par->codec_tag == MKTAG('t', 'e', 'x', 't')))
            return input->streams[i];
    }
    return nullptr;
}

bool CloseOutput(AVFormatContext *out, QString &error)
{
    if (!out || !out->pb || (out->oformat->flags & AVFMT_NOFILE))
        return true;
    // The last buffered bytes are written here: a full disk shows now.
    const int rc = avio_closep(&out->pb);
    if (rc < 0)
        error = AvErrorText(rc);
    return rc >= 0;
}

QString AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace exporting
