#include "drivingdata/map/SimpleBrowser.h"

#include "drivingdata/map/BrowserPage.h"
#include "drivingdata/map/TileSchemeHandler.h"
#include "drivingdata/map/WebSchemes.h"
#include "drivingdata/map/WrittenPagePolicy.h"
#include "drivingdata/map/WrittenPages.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cmath>

namespace drivingdata
{

namespace
{

const QUrl kBlank(QStringLiteral("about:blank"));
// How often a written page on its way in is asked whether it is parsed.
constexpr int kReadyPollMs = 10;

// The page sees what any web page sees and no more: no local files, no
// windows of its own, no clipboard, no plug-ins.
void LockDown(QWebEngineSettings *settings)
{
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
}

// Map tile servers ask their clients to say which application they are.
void NameTheClient(QWebEngineProfile *profile)
{
    const QString agent = profile->httpUserAgent();
    if (!agent.contains(QLatin1String(" dashplay")))
        profile->setHttpUserAgent(agent + QLatin1String(" dashplay"));
}

// A script literal for one value of a call. Numbers come as text in the C
// locale; a number that does not parse arrives as NaN (float) or 0 (integer).
QString ScriptValue(const QString &value, int type)
{
    const QLocale c = QLocale::c();
    bool ok = false;
    switch (type) {
    case SimpleBrowser::kScriptDouble: {
        const double v = c.toDouble(value.trimmed(), &ok);
        if (!ok || std::isnan(v))
            return QStringLiteral("NaN");
        if (std::isinf(v))
            return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        // 17 significant digits give the page exactly the double parsed here.
        return c.toString(v, 'g', 17);
    }
    case SimpleBrowser::kScriptInt: {
        const int v = c.toInt(value.trimmed(), &ok);
        return QString::number(ok ? v : 0);
    }
    default:
        // A JSON string is a script string literal; the wrapping array keeps
        // the encoder to its documented form.
        const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(json.mid(1, json.size() - 2));
    }
}

} // namespace

SimpleBrowser::SimpleBrowser(QWidget *parent)
    : QWidget(parent), m_view(new QWebEngineView(this)), m_page(new BrowserPage(this))
{
    LockDown(m_page->settings());
    NameTheClient(m_page->profile());
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setGeometry(rect());

    connect(m_page, &QWebEnginePage::loadStarted, this, &SimpleBrowser::OnLoadStarted);
    m_readyPoll.setInterval(kReadyPollMs);
    connect(&m_readyPoll, &QTimer::timeout, this, &SimpleBrowser::PollWrittenPage);
    connect(m_page, &QWebEnginePage::loadProgress, this,
            [this](int progress) { emit ProgressChange(progress, 100); });
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            OnLoadFinished(info.url(), info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
    });
    connect(m_page, &QWebEnginePage::titleChanged, this, &SimpleBrowser::TitleChange);
    connect(m_page, &QWebEnginePage::linkHovered, this, &SimpleBrowser::StatusTextChange);

    // The view's input goes to a widget the web engine creates and replaces
    // as it likes (the view's focus proxy), so the user's clicks and keys are
    // watched for application-wide.
    qApp->installEventFilter(this);

    StartLoad(kBlank);
}

SimpleBrowser::~SimpleBrowser()
{
    // The view must let go of the page before the page goes.
    m_view->setPage(nullptr);
    WithdrawWrittenPage();
    m_readyPoll.stop();
    // Gone while this object is whole: the page may answer its pending
    // script calls as it goes.
    delete m_page;
    m_page = nullptr;
}

void SimpleBrowser::Navigate(const QString &address)
{
    m_documentReady = false;
    m_pendingText.clear();
    m_readyPoll.stop();
    m_writeState = WriteState::None;
    m_queuedScripts.clear();
    StartLoad(QUrl(address));
}

void SimpleBrowser::Clear()
{
    m_pendingText.clear();
    if (!m_documentReady) {
        m_readyPoll.stop();
        m_writeState = WriteState::None;
        m_queuedScripts.clear();
        StartLoad(kBlank);
        return;
    }
    // The empty document is written once control returns to the event loop,
    // unless a Write comes first: two pages handed to the view in a row
    // would race each other.
    m_writeState = WriteState::Pending;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_writeState == WriteState::Pending && m_documentReady && m_pendingText.isEmpty())
                StartWrite(QString());
        },
        Qt::QueuedConnection);
}

void SimpleBrowser::Write(const QString &text)
{
    m_pendingText += text;
    if (m_documentReady)
        StartWrite(m_pendingText);
    else
        m_writeState = WriteState::Pending;
}

void SimpleBrowser::InvokeScript(const QString &name, const QStringList &values, const QList<int> &types)
{
    const QString script = ScriptCall(name, values, types);
    if (script.isEmpty())
        return;
    if (m_writeState != WriteState::None)
        m_queuedScripts.push_back(script);
    else
        RunScript(script);
}

QString SimpleBrowser::ScriptCall(const QString &name, const QStringList &values, const QList<int> &types)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    if (!identifier.match(name).hasMatch() || values.size() != types.size())
        return {};
    // The function receives the values from the last to the first, as skin
    // pages written for this control expect.
    QStringList args;
    args.reserve(values.size());
    for (qsizetype i = values.size() - 1; i >= 0; --i)
        args.append(ScriptValue(values[i], types[i]));
    return QStringLiteral("(function(){var f=window[\"%1\"];if(typeof f===\"function\")"
                          "try{f(%2);}catch(e){}})();")
        .arg(name, args.join(QLatin1Char(',')));
}

void SimpleBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}

bool SimpleBrowser::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        // Compared by address only: many of the engine's own objects that
        // see these events are not safe to inspect.
        if (watched == m_view || watched == m_view->focusProxy())
            m_page->NoteUserInput();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SimpleBrowser::StartLoad(const QUrl &url)
{
    m_page->AllowMainFrame(url);
    m_navigationTarget = url;
    m_page->load(url);
}

void SimpleBrowser::StartWrite(const QString &text)
{
    m_writeState = WriteState::Loading;
    WithdrawWrittenPage();
    // What a page of a skin pack may reach is its policy's business, not
    // the page's own.
    TileSchemeHandler::Of(m_page->profile()).SetPageServer(NamedTileServer(text));
    m_writtenUrl = WrittenPages::Of(m_page->profile()).Publish(WithWrittenPagePolicy(text).toUtf8());
    m_page->ExpectWrite(m_writtenUrl);
    m_page->load(m_writtenUrl);
    m_readyPoll.start();
}

void SimpleBrowser::PollWrittenPage()
{
    // The load of a written page ends only when its images have come, and
    // map tiles may take their time (or never come): the page counts as in
    // once its document is parsed and its scripts ran.
    const QUrl expected = m_writtenUrl;
    m_page->runJavaScript(QStringLiteral("document.readyState + ' ' + location.href"),
                          [this, expected](const QVariant &result) {
                              const QString state = result.toString();
                              if (m_writeState != WriteState::Loading || m_writtenUrl != expected)
                                  return;
                              if (state == QLatin1String("interactive ") + expected.toString() ||
                                  state == QLatin1String("complete ") + expected.toString())
                                  FinishWrite(true);
                          });
}

void SimpleBrowser::FinishWrite(bool ok)
{
    // The written page is in (or failed): waiting calls run on it, or on
    // nothing.
    m_readyPoll.stop();
    m_writeState = WriteState::None;
    m_page->WriteDone();
    std::vector<QString> scripts;
    scripts.swap(m_queuedScripts);
    if (ok) {
        for (const QString &script : scripts)
            RunScript(script);
        emit DocumentComplete(m_writtenUrl);
    }
}

void SimpleBrowser::WithdrawWrittenPage()
{
    if (m_writtenUrl.isEmpty())
        return;
    WrittenPages::Of(m_page->profile()).Withdraw(m_writtenUrl);
    m_writtenUrl.clear();
}

void SimpleBrowser::OnLoadStarted()
{
    emit DownloadBegin();
}

void SimpleBrowser::OnLoadFinished(const QUrl &url, bool ok)
{
    emit DownloadComplete();
    // The end of a load started before the written page (an "about:blank"
    // given up for it) says nothing about the written page, and the end of
    // a written page's load is only news while it is loading.
    const bool written = url.scheme() == QLatin1String(kPageScheme);
    if ((m_writeState == WriteState::Loading) != (written && url == m_writtenUrl))
        return;
    if (m_writeState == WriteState::Loading) {
        FinishWrite(ok);
        return;
    }
    m_navigationTarget.clear();
    if (!ok) {
        if (m_writeState == WriteState::Pending) {
            // No document to write into: the text waits for the next one,
            // the calls meant for it are dropped.
            m_writeState = WriteState::None;
            m_queuedScripts.clear();
        }
        return;
    }
    const QUrl shown = m_page->url();
    m_documentReady = true;
    if (!m_pendingText.isEmpty())
        StartWrite(m_pendingText);
    emit NavigateComplete(shown);
    emit DocumentComplete(shown);
}

void SimpleBrowser::RunScript(const QString &script)
{

    m_page->runJavaScript(script);
}

} // namespace drivingdata
