// The folder dialog on the shipped skin pack (bin/default.qor with its
// pictures in bin/skin/): picker, filters and play with the real skin.
#include "OpenDlgTestSupport.h"

#include "TestSupport.h"
#include "controls/CImgButton.h"
#include "recordings/dialogs/BrowseForFolder.h"
#include "recordings/dialogs/COpenDlg.h"

using namespace skin;
using namespace skindriver;
using namespace opentest;

namespace
{

TEST(ShippedOpenSkin, PickFilterAndPlay)
{
    // The pack has to be loaded before the dialog asks for open.xml. Without it the rest would say
    // nothing, so the test stops here.
    ASSERT_TRUE(LoadSkinPack(testsupport::BinPath(QStringLiteral("default.qor"))));
    RecordingFolder card({
        QStringLiteral("RECORD/20250222_064554_NF.MP4"),
        QStringLiteral("RECORD/20250222_064554_NR.MP4"),
        QStringLiteral("RECORD/20250222_070000_EF.MP4"),
    });
    const QString root = card.Path(QStringLiteral("RECORD"));
    MessageRecorder messages;
    // In place before show(), since the dialog asks for a folder as it opens.
    recordings::ScopedFolderPickerHook hook(
        [&](QWidget *, const QString &, const QString &) { return root; });
    CSortStringArray result;
    recordings::COpenDlg dialog(QStringLiteral("open.xml"), result);
    dialog.SetNamePattern(DefaultPattern());
    dialog.show();
    QTest::qWait(0);
    // Three files but two rows: the rear recording is not listed.
    EXPECT_EQ(ShownNames(dialog), (QStringList{"20250222_064554_NF.MP4", "20250222_070000_EF.MP4"}));
    Click(dialog, QStringLiteral("event"));
    EXPECT_EQ(ShownNames(dialog), QStringList{"20250222_070000_EF.MP4"});
    // Taken while the event filter is on, so the picture shows the filtered list.
    SaveShot(dialog, "open-shipped");
    Click(dialog, QStringLiteral("play"));
    EXPECT_EQ(dialog.result(), kIdOk);
    // Nothing was selected, so play hands over what the filter left, here one file.
    EXPECT_EQ(result, QStringList{root + "/20250222_070000_EF.MP4"});
    // A skin that fails to load reports itself in a message, so an empty record means that the
    // dialog raised none.
    EXPECT_TRUE(messages.messages.empty());
}

} // namespace
