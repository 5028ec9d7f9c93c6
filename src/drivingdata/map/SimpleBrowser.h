#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <vector>

class QWebEngineView;

namespace drivingdata
{

class BrowserPage;

// A child window that hosts a web view filling it, for web pages the skin
// provides. It shows a page by address (`Navigate`) or as written text
// (`Clear` + `Write`), and calls the page's own script functions
// (`InvokeScript`).
//
// The page is kept in a box: no native object is exposed to it, it cannot
// leave its own address in the main frame (a link the user follows opens in
// the desktop's browser instead), and a written page is served by the
// application under an origin of its own, never one that reaches local
// files, with a Content-Security-Policy that lets it load images from the
// application's tiles and connect nowhere (WrittenPagePolicy).
class SimpleBrowser : public QWidget
{
    Q_OBJECT

public:
    // Type codes of the values of `InvokeScript`.
    enum ScriptType : int {
        kScriptInt = 3,    // a 32-bit integer, parsed from the text (C locale)
        kScriptDouble = 5, // a 64-bit float, parsed from the text (C locale)
        kScriptText = 8,   // the text as it stands
    };

    // The address of the written page shown (WrittenPages), or empty.
    QUrl WrittenPageUrl() const { return m_writtenUrl; }

    // Creates the web view and starts loading "about:blank" into it.
    explicit SimpleBrowser(QWidget *parent = nullptr);
    ~SimpleBrowser() override;

    // Loads the page at `address`: clears the document-ready flag, the
    // pending text and any script calls waiting for a written page.
    void Navigate(const QString &address);

    // Empties the pending text and starts an empty document (when no document
    // is loaded yet, "about:blank" is loaded again).
    void Clear();

    // Appends to the pending text; when a document is ready the page becomes
    // the whole pending text. The text stays pending until `Navigate` or
    // `Clear`.
    void Write(const QString &text);

    // Calls the page's global function `name` with one argument per value,
    // converted by its type code (ScriptType). The arguments reach the
    // function from the last listed value to the first. Nothing happens when
    // the page has no function of that name or `name` is not a plain script
    // identifier; the result and any script error are ignored. While a
    // written page is still loading, calls wait for it and run in order once
    // it is in.
    void InvokeScript(const QString &name, const QStringList &values, const QList<int> &types);

    // The script text `InvokeScript` runs for these arguments; empty when the
    // name is not a plain identifier or the lists differ in length.
    static QString ScriptCall(const QString &name, const QStringList &values, const QList<int> &types);

    bool IsDocumentReady() const { return m_documentReady; }
    // The address being loaded since the last `Navigate` (or the first
    // "about:blank"), until the browser reports it in or failed; else empty.
    QUrl NavigationTarget() const { return m_navigationTarget; }
    QString PendingText() const { return m_pendingText; }
    // Script calls waiting for a written page to finish loading.
    int QueuedScriptCount() const { return static_cast<int>(m_queuedScripts.size()); }

    QWebEngineView *View() const { return m_view; }

signals:
    // The browser's events, as the web view reports them.
    void DownloadBegin();
    void ProgressChange(int progress, int progressMax);
    void DownloadComplete();
    // A page the browser was sent to with `Navigate` (or "about:blank") is in;
    // the document-ready flag is set and the pending text written before
    // this is emitted.
    void NavigateComplete(const QUrl &url);
    // A page is in, loaded by address or written.
    void DocumentComplete(const QUrl &url);
    void TitleChange(const QString &title);
    // The address of the link under the pointer, or empty.
    void StatusTextChange(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void StartLoad(const QUrl &url);
    void StartWrite(const QString &text);
    void OnLoadStarted();
    void OnLoadFinished(const QUrl &url, bool ok);
    void RunScript(const QString &script);
    void WithdrawWrittenPage();
    void PollWrittenPage();
    void FinishWrite(bool ok);

    QWebEngineView *m_view = nullptr; // child, owned through the widget tree
    BrowserPage *m_page = nullptr;    // owned by this window
    // Where a written page is on its way into the view; script calls wait
    // for it while it is.
    enum class WriteState {
        None,    // nothing written, or the written page is in
        Pending, // waiting for a document to be ready
        Loading, // handed to the view
    };

    bool m_documentReady = false;
    WriteState m_writeState = WriteState::None;
    QString m_pendingText;
    QUrl m_navigationTarget;
    QTimer m_readyPoll; // runs while a written page is loading
    QUrl m_writtenUrl;  // published while it is the page written last
    std::vector<QString> m_queuedScripts;
};

} // namespace drivingdata
