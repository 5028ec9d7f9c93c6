#pragma once

// Shared by the main window's tests: sample recordings made once per test
// program by the sample writer (as make-sample makes them), a private settings folder per test,
// the shipped description and skin pack, scripted answers for message boxes
// and the password check, and waiting on the player.
#include "app/PasswordGate.h"
#include "app/ui/CVANTO900Dlg.h"
#include "controls/CBitmapSlider.h"
#include "controls/CImgButton.h"
#include "controls/CSkinListCtrl.h"
#include "platform/network/InternetConnection.h"
#include "playback/player/CQorPlayer.h"
#include "skin/CSkinPackStore.h"
#include "skin/dialogs/StandardMessageBox.h"
#include "skin/model/ControlKind.h"

#include "SampleFiles.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace apptest
{

// What a message box was asked to show.
struct ShownMessage {
    QString text;
    QString caption;
    unsigned flags = 0;
};

// Answers every message box of the skinned windows: records it and presses
// the next scripted button (OK, or Cancel for boxes that have one, when the
// script is empty).
class MessageBoxes
{
public:
    MessageBoxes()
        : m_hook([this](QWidget *, const QString &text, const QString &caption, unsigned flags) {
              shown.push_back({text, caption, flags});
              if (!answers.empty()) {
                  const int answer = answers.front();
                  answers.pop_front();
                  return answer;
              }
              const unsigned buttons = flags & skin::kMbButtonMask;
              return buttons == skin::kMbOk ? int(skin::kIdOk) : int(skin::kIdCancel);
          })
    {
    }

    std::vector<ShownMessage> shown;
    std::deque<int> answers;

    QStringList Texts() const
    {
        QStringList texts;
        for (const ShownMessage &m : shown)
            texts.append(m.text);
        return texts;
    }

private:
    skin::ScopedMessageBoxHook m_hook;
};

// A password check that lets the window in without asking.
class Unlocked : public app::PasswordPrompts
{
public:
    app::PasswordAnswer EnterPassword(QString &) override { return app::PasswordAnswer::Accepted; }
    std::optional<QString> SetFirstPassword() override { return QStringLiteral("signature"); }
    bool RetryAfterWrongPassword() override { return false; }
};

// The recordings every test of a program shares, made on first use:
//   RECORD/  three normal recordings (front and rear files), 3 s each,
//            one event and one parking recording.
inline QString SampleFolder()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        const QString record = dir.filePath(QStringLiteral("RECORD"));
        const QStringList common{QStringLiteral("--seconds"), QStringLiteral("3"),
                                 QStringLiteral("--size"),    QStringLiteral("320x180"),
                                 QStringLiteral("--fps"),     QStringLiteral("10")};
        const QList<QStringList> runs{
            QStringList{QStringLiteral("--files"), QStringLiteral("3"), QStringLiteral("--start"),
                        QStringLiteral("2017-06-28 09:00:00")},
            QStringList{QStringLiteral("--kind"), QStringLiteral("event"), QStringLiteral("--start"),
                        QStringLiteral("2017-06-28 10:00:00")},
            QStringList{QStringLiteral("--kind"), QStringLiteral("parking"), QStringLiteral("--start"),
                        QStringLiteral("2017-06-28 11:00:00")},
        };
        for (const QStringList &run : runs) {
            EXPECT_FALSE(testsupport::MakeSampleFiles(QStringList{record} + common + run).isEmpty());
        }
    }
    return dir.path();
}

inline QString RecordFolder()
{
    return SampleFolder() + QStringLiteral("/RECORD");
}

// Front files of the samples, sorted by name.
inline QStringList SampleFronts()
{
    QStringList names = QDir(RecordFolder()).entryList({QStringLiteral("*F.MP4")}, QDir::Files, QDir::Name);
    for (QString &name : names)
        name = RecordFolder() + u'/' + name;
    return names;
}

// A copy of the sample recordings that a test may change (delete, damage).
class SampleCopy
{
public:
    SampleCopy()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("RECORD"));
        for (const QString &name : QDir(RecordFolder()).entryList(QDir::Files))
            QFile::copy(RecordFolder() + u'/' + name, Folder() + u'/' + name);
    }
    QString Folder() const { return m_dir.filePath(QStringLiteral("RECORD")); }
    QString Path(const QString &name) const { return Folder() + u'/' + name; }

private:
    QTemporaryDir m_dir;
};

// --- Driving the window with real events on its skin's controls ---

inline QWidget *Control(const app::CVANTO900Dlg &window, int kind, const char *name)
{
    return window.GetControl(kind, QString::fromLatin1(name));
}

inline controls::CSkinListCtrl *List(const app::CVANTO900Dlg &window)
{
    return window.GetControlAs<controls::CSkinListCtrl>(skin::kKindListCtrl, QStringLiteral("file_list"));
}

inline controls::CBitmapSlider *Slider(const app::CVANTO900Dlg &window, const char *name)
{
    return window.GetControlAs<controls::CBitmapSlider>(skin::kKindSlider, QString::fromLatin1(name));
}

// A left click in the middle of the named image button (or check box); false
// when the skin has no such button or it is hidden.
inline bool Click(const app::CVANTO900Dlg &window, const char *name)
{
    QWidget *button = Control(window, skin::kKindImgButton, name);
    if (!button || !button->isVisible())
        return false;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    return true;
}

// The middle of a row's "File" cell, in the list's viewport.
inline QPoint RowPoint(controls::CSkinListCtrl &list, int row)
{
    return list.visualRect(list.model()->index(row, 3)).center();
}

inline void ClickRow(const app::CVANTO900Dlg &window, int row)
{
    controls::CSkinListCtrl *list = List(window);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowPoint(*list, row));
}

inline void DoubleClickRow(const app::CVANTO900Dlg &window, int row)
{
    controls::CSkinListCtrl *list = List(window);
    const QPoint at = RowPoint(*list, row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Presses the slider where `value` lies and releases it there; the posted
// slider messages are delivered before it returns. The value the slider
// took (a pixel may stand for a few values); -1 without the slider.
inline int SlideTo(const app::CVANTO900Dlg &window, const char *name, int value)
{
    controls::CBitmapSlider *slider = Slider(window, name);
    EXPECT_NE(slider, nullptr) << name;
    if (!slider)
        return -1;
    const QPoint at(slider->PixelOfValue(value), slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return slider->GetValue();
}

inline QString LabelText(const app::CVANTO900Dlg &window, const char *name)
{
    QWidget *label = Control(window, skin::kKindStatic, name);
    return label ? label->property("text").toString() : QStringLiteral("<none>");
}

inline bool IsShown(const app::CVANTO900Dlg &window, int kind, const char *name)
{
    QWidget *control = Control(window, kind, name);
    return control && control->isVisible();
}

// Every test: its own settings folder, and the shipped files.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settingsDir.isValid());
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope, m_settingsDir.filePath(QStringLiteral("settings")));
        SampleFolder();
        // Each test reads the skin pack it is given.
        CSkinPackStore::Instance().Clear();
        // No network service here says "online"; the map page needs it.
        platform::InternetConnection::SetOverride(true);
    }
    void TearDown() override { platform::InternetConnection::SetOverride(std::nullopt); }

    static app::MainWindowOptions ShippedFiles()
    {
        app::MainWindowOptions options;
        options.descriptionPath = testsupport::BinPath(QStringLiteral("dashplay.xml"));
        options.skinPackPath = testsupport::BinPath(QStringLiteral("default.qor"));
        return options;
    }

    // Makes the main window and runs its start-up; a window that started is
    // shown. Its password check lets it in unless `prompts` is given.
    std::unique_ptr<app::CVANTO900Dlg> Start(app::MainWindowOptions options = ShippedFiles(),
                                             std::unique_ptr<app::PasswordPrompts> prompts = nullptr)
    {
        auto window = std::make_unique<app::CVANTO900Dlg>(std::move(options));
        window->SetPasswordPrompts(prompts ? std::move(prompts) : std::make_unique<Unlocked>());
        if (window->EnsureInitialised()) {
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        return window;
    }

    // What the settings store holds now.
    static QVariant Stored(const QString &key)
    {
        QSettings settings(QStringLiteral("dashplay"), QStringLiteral("dashplay"));
        return settings.value(key);
    }
    static void Store(const QString &key, const QVariant &value)
    {
        QSettings settings(QStringLiteral("dashplay"), QStringLiteral("dashplay"));
        settings.setValue(key, value);
    }

    // Waits until the player reaches `state` (CQorPlayer::State).
    static bool WaitForState(const app::CVANTO900Dlg &window, int state, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return window.Player() && window.Player()->GetState() == state; },
                               timeoutMs);
    }

    QTemporaryDir m_settingsDir;
    MessageBoxes m_boxes;
};

} // namespace apptest
