#include "RepairTestSupport.h"

#include "recordings/repair/CRecordingRepair.h"

#include <QTemporaryDir>

using namespace repairtest;

namespace
{

// One cut-short recording (front and rear cut by the same power loss) and
// the references a user might pick for it.
class RebuildRefusal : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QStringList common{"--seconds", "3", "--size", "320x180"};
        const QStringList cut = MakeSample(s_dir->filePath("cut"), common + QStringList{"--cut-at", "2"});
        const QStringList big =
            MakeSample(s_dir->filePath("big"), QStringList{"--seconds", "3", "--size", "640x360"});
        const QStringList pcm = MakeSample(s_dir->filePath("pcm"), common + QStringList{"--audio", "pcm"});
        const QStringList mute = MakeSample(s_dir->filePath("mute"), common + QStringList{"--audio", "none"});
        if (cut.size() == 2 && big.size() == 2 && pcm.size() == 2 && mute.size() == 2) {
            s_cut = cut[0];
            s_cutRear = cut[1];
            s_big = big[0];
            s_pcm = pcm[0];
            s_mute = mute[0];
            s_rear = big[1];
        }
    }
    static void TearDownTestSuite() { delete s_dir; }

    static recordings::RepairReport Rebuild(const QString &cut, const QString &reference)
    {
        return recordings::CRecordingRepair().Rebuild(cut, reference, s_dir->filePath("out.MP4"));
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline QString s_cut, s_cutRear, s_big, s_pcm, s_mute, s_rear;
};

TEST_F(RebuildRefusal, ARecordingOfAnotherCameraOrCodecIsRefusedInPlainWords)
{
    ASSERT_FALSE(s_cut.isEmpty());
    const QString name = QFileInfo(s_cut).fileName();
    const struct {
        const char *what;
        QString reference;
        QString message;
    } cases[] = {
        {"other picture size", s_big,
         QStringLiteral("The reference recording %1 does not match %2: it comes from another camera or was "
                        "recorded with other settings.")
             .arg(QFileInfo(s_big).fileName(), name)},
        {"PCM sound for AAC", s_pcm,
         QStringLiteral("The reference recording %1 was written in another format than %2.")
             .arg(QFileInfo(s_pcm).fileName(), name)},
        {"no sound", s_mute,
         QStringLiteral("The reference recording %1 does not match %2: it comes from another camera or was "
                        "recorded with other settings.")
             .arg(QFileInfo(s_mute).fileName(), name)},
        {"the rear camera of another size", s_rear,
         QStringLiteral("The reference recording %1 does not match %2: it comes from another camera or was "
                        "recorded with other settings.")
             .arg(QFileInfo(s_rear).fileName(), name)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const recordings::RepairReport r = Rebuild(s_cut, c.reference);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message);
        EXPECT_FALSE(QFile::exists(s_dir->filePath("out.MP4")));
    }
}

TEST_F(RebuildRefusal, OnlyCutShortFilesAreRebuiltAndOnlyFromFinishedOnes)
{
    ASSERT_FALSE(s_cut.isEmpty());
    const QString junk = s_dir->filePath("junk.MP4");
    ASSERT_TRUE(WriteAll(junk, QByteArray(4096, 'Z')));
    const QString early = s_dir->filePath("early.MP4");
    ASSERT_TRUE(WriteAll(early, ReadAll(s_cut).left(200))); // before the first picture
    const struct {
        const char *what;
        QString cut, reference, message;
    } cases[] = {
        {"finished file", s_big, s_big,
         QStringLiteral("%1 is not cut short: it has its index and plays as it is.")
             .arg(QFileInfo(s_big).fileName())},
        {"not a recording", junk, s_big, QStringLiteral("junk.MP4 is not a recording.")},
        {"missing", s_dir->filePath("gone.MP4"), s_big, QStringLiteral("gone.MP4 does not exist.")},
        {"cut reference", s_cut, s_cutRear,
         QStringLiteral("The reference recording %1 cannot be used: it is cut short itself.")
             .arg(QFileInfo(s_cutRear).fileName())},
        {"reference not a recording", s_cut, junk,
         QStringLiteral("The reference recording junk.MP4 cannot be used: it is not a recording.")},
        {"nothing to play", early, s_mute,
         QStringLiteral("early.MP4 was cut before its first whole picture: there is nothing to play.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const recordings::RepairReport r = Rebuild(c.cut, c.reference);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message);
    }
}

} // namespace
