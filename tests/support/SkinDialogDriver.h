#pragma once

// Drives skinned dialogs with real input in tests: skin documents put into the
// skin pack store, clicks on the skin's image buttons, typing into its edit
// boxes, answers to message boxes, and steps run once a window is up while a
// dialog runs modally. Header only; link dp_skin_widgets and Qt6::Test.
#include "controls/CEditEx.h"
#include "controls/CImgButton.h"
#include "skin/CSkinPackStore.h"
#include "skin/dialogs/CSkinDialog.h"
#include "skin/dialogs/StandardMessageBox.h"
#include "skin/model/ControlKind.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace skindriver
{

// Puts `xml` into the process-wide skin pack store as the skin document
// `name`, replacing an earlier one.
inline void PutSkin(const QString &name, const QString &xml)
{
    std::vector<char16_t> units(xml.utf16(), xml.utf16() + xml.size());
    CSkinPackStore::Instance().Put(CSkinPackStore::Table::Skin, name, std::move(units));
}

// Clicks the skin's image button (or image check box) `name` with the mouse.
inline void Click(const skin::CSkinDialog &dialog, const QString &name)
{
    auto *button = dialog.GetControlAs<controls::CImgButton>(skin::kKindImgButton, name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

inline controls::CEditEx *Box(const skin::CSkinDialog &dialog, const QString &name)
{
    return dialog.GetControlAs<controls::CEditEx>(skin::kKindEditBox, name);
}

// Replaces the text of the skin's edit box `name` by typing `text` into it.
inline void Type(const skin::CSkinDialog &dialog, const QString &name, const QString &text)
{
    controls::CEditEx *box = Box(dialog, name);
    ASSERT_NE(box, nullptr) << name.toStdString();
    box->Edit()->selectAll();
    QTest::keyClick(box->Edit(), Qt::Key_Delete);
    QTest::keyClicks(box->Edit(), text);
}

// Records every message box the dialogs show and answers each with `answer`.
class MessageRecorder
{
public:
    struct Message {
        QString text;
        QString caption;
        unsigned flags;
    };

    explicit MessageRecorder(int answer = skin::kIdOk)
        : m_hook([this, answer](QWidget *, const QString &text, const QString &caption, unsigned flags) {
              messages.push_back({text, caption, flags});
              return answer;
          })
    {
    }

    std::vector<Message> messages;

private:
    skin::ScopedMessageBoxHook m_hook;
};

// The visible top-level window named `objectName`, or nullptr.
inline QWidget *ShownWindow(const QString &objectName)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->objectName() == objectName)
            return window;
    }
    return nullptr;
}

// Runs `step` from the event loop once a visible top-level window named
// `objectName` is up; gives up (a test failure) after five seconds.
inline void WhenShown(const QString &objectName, std::function<void(QWidget *)> step)
{
    auto *timer = new QTimer(qApp);
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, objectName, step] {
        QWidget *window = ShownWindow(objectName);
        if (!window && clock->elapsed() < 5000)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (window)
            step(window);
        else
            ADD_FAILURE() << objectName.toStdString() << " never came up";
    });
    timer->start(5);
}

// Runs `dialog` modally. A dialog still running after ten seconds (a step
// that never ended it) is ended with -1 and fails the test.
inline int RunModal(skin::CSkinDialog &dialog)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "a dialog did not end";
        while (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            modal->done(-1);
    });
    guard.start(10000);
    return dialog.DoModal();
}

// Saves a picture of `widget` as `name`.png in the folder named by the
// environment variable DASHPLAY_TEST_SHOTS, when it is set: a look at what
// the dialogs draw, without files left behind by ordinary runs.
inline void SaveShot(QWidget &widget, const char *name)
{
    const QString folder = qEnvironmentVariable("DASHPLAY_TEST_SHOTS");
    if (!folder.isEmpty())
        widget.grab().save(QDir(folder).filePath(QLatin1String(name) + QLatin1String(".png")));
}

} // namespace skindriver

QT_BEGIN_NAMESPACE
// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
