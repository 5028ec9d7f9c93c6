#pragma once

#include <QElapsedTimer>
#include <QUrl>
#include <QWebEnginePage>

namespace drivingdata
{

// The web page of a SimpleBrowser. The main frame stays on the address the
// browser chose: any other main-frame navigation is refused, and a link the
// user followed (or a page's request for a new window) opens in the desktop's
// browser instead, for web and mail addresses only. "The user followed" means
// the user clicked or typed into the page just before: a page cannot send the
// desktop's browser anywhere on its own.
class BrowserPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit BrowserPage(QObject *parent = nullptr);

    // The browser is about to load `url` itself: the main frame may go there
    // (and move within that document) until the next call.
    void AllowMainFrame(const QUrl &url)
    {
        m_allowed = url;
        m_written = false;
        m_writeExpected = false;
    }
    // The browser is loading the written page it published at `address`:
    // let in until the next AllowMainFrame or ExpectWrite call or until
    // WriteDone; afterwards the main frame may only move within the written
    // document (the address with a fragment), as loading the address itself
    // again would start the page over.
    void ExpectWrite(const QUrl &address)
    {
        m_allowed = address;
        m_written = true;
        m_writeExpected = true;
    }
    void WriteDone() { m_writeExpected = false; }

    // The user pressed a mouse button or a key in the page's view.
    void NoteUserInput() { m_lastInput.start(); }
    bool UserActedRecently() const;

    // Whether a link to `url` may be handed to the desktop's browser.
    static bool OpensExternally(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override;

private:
    QUrl m_allowed;
    bool m_written = false; // m_allowed is the base address of a written page
    bool m_writeExpected = false;
    QElapsedTimer m_lastInput; // invalid until the first input
};

} // namespace drivingdata
