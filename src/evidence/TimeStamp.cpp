/*
 * Builds RFC 3161 time-stamp queries, sends them over HTTP and examines the replies with OpenSSL.
 * The query's bytes are needed twice: RequestTimeStamp posts them, and CheckTimeStampReply later
 * compares the reply's digest and nonce with them. ReadTimeStampReply works without the query,
 * from a stored reply and the digest it should cover. Both checks first pass through ParseReply
 * and RefusalOf, so a refusal gives the same words in either. OpenSSL's error queue is shared by
 * all calls on a thread, which is why several paths clear it.
 */
#include "evidence/TimeStamp.h"

#include "platform/ThreadEvents.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <memory>

namespace evidence
{

namespace
{

// Owners of OpenSSL objects.
template <auto Free> struct Deleter {
    // The free function is a template argument, so the owners store no function pointer, and
    // unique_ptr calls it for non-null pointers only.
    template <typename T> void operator()(T *p) const { Free(p); }
};
using TsReqPtr = std::unique_ptr<TS_REQ, Deleter<TS_REQ_free>>;
using TsRespPtr = std::unique_ptr<TS_RESP, Deleter<TS_RESP_free>>;
using TsMsgImprintPtr = std::unique_ptr<TS_MSG_IMPRINT, Deleter<TS_MSG_IMPRINT_free>>;
using X509AlgorPtr = std::unique_ptr<X509_ALGOR, Deleter<X509_ALGOR_free>>;
using Asn1IntegerPtr = std::unique_ptr<ASN1_INTEGER, Deleter<ASN1_INTEGER_free>>;
using BignumPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using TsVerifyCtxPtr = std::unique_ptr<TS_VERIFY_CTX, Deleter<TS_VERIFY_CTX_free>>;
using X509StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;

// A reply is a few kilobytes: the token and the authority's certificates.
constexpr qint64 kMaxReplyBytes = 1 << 20;

// Takes the oldest queued error, usually the one nearest the cause, and empties the queue so that
// later calls don't report leftovers.
QString OpenSslReason()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("unknown reason");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

// d2i moves the pointer it is given past what it has read, hence the local `p`. Null when the
// bytes don't parse; ParseReply works alike.
TsReqPtr ParseQuery(const QByteArray &der)
{
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    return TsReqPtr(d2i_TS_REQ(nullptr, &p, long(der.size())));
}

TsRespPtr ParseReply(const QByteArray &der)
{
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    return TsRespPtr(d2i_TS_RESP(nullptr, &p, long(der.size())));
}

// The authority's words when it did not grant: its status and text.
QString RefusalOf(TS_RESP *response)
{
    TS_STATUS_INFO *status = TS_RESP_get_status_info(response);
    const long code = ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(status));
    // An empty result means the stamp was granted, and callers test for just that. Status 2 with
    // the text "bad request" gives "the time-stamping authority refused (status 2): bad request".
    if (code == 0 || code == 1) // granted, granted with modifications
        return {};
    QString text = QStringLiteral("the time-stamping authority refused (status %1)").arg(code);
    const STACK_OF(ASN1_UTF8STRING) *words = TS_STATUS_INFO_get0_text(status);
    for (int i = 0; words && i < sk_ASN1_UTF8STRING_num(words); ++i) {
        const ASN1_UTF8STRING *w = sk_ASN1_UTF8STRING_value(words, i);
        text +=
            QStringLiteral(": ") + QString::fromUtf8(reinterpret_cast<const char *>(ASN1_STRING_get0_data(w)),
                                                     ASN1_STRING_length(w));
    }
    return text;
}

} // namespace

QByteArray TimeStampQuery(const QByteArray &sha256)
{
    TsReqPtr req(TS_REQ_new());
    TsMsgImprintPtr imprint(TS_MSG_IMPRINT_new());
    X509AlgorPtr algorithm(X509_ALGOR_new());
    BignumPtr nonceNumber(BN_new());
    // The digest is raw bytes, not hex: the 64 digits FileSha256 gives would be turned down here.
    if (!req || !imprint || !algorithm || !nonceNumber || sha256.size() != 32)
        return {};
    // The algorithm object comes from OpenSSL's own table, so nothing has to be freed for it. The
    // setters below copy what they are given, so each owner still frees its own object.
    X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
    // 64 random bits, as openssl ts -query uses.
    if (!TS_REQ_set_version(req.get(), 1) || !TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get()) ||
        !TS_MSG_IMPRINT_set_msg(imprint.get(),
                                reinterpret_cast<unsigned char *>(const_cast<char *>(sha256.constData())),
                                int(sha256.size())) ||
        !TS_REQ_set_msg_imprint(req.get(), imprint.get()) || !BN_rand(nonceNumber.get(), 64, 0, 0))
        return {};
    Asn1IntegerPtr nonce(BN_to_ASN1_INTEGER(nonceNumber.get(), nullptr));
    // Without the certificate request the authority may leave its certificate out, and
    // ReadTimeStampReply could not verify the signature from the token alone.
    if (!nonce || !TS_REQ_set_nonce(req.get(), nonce.get()) || !TS_REQ_set_cert_req(req.get(), 1))
        return {};
    // With a null pointer i2d allocates the buffer itself; it must go back through OPENSSL_free
    // once its bytes are copied.
    unsigned char *der = nullptr;
    const int size = i2d_TS_REQ(req.get(), &der);
    if (size <= 0)
        return {};
    QByteArray out(reinterpret_cast<const char *>(der), size);
    OPENSSL_free(der);
    return out;
}

bool RequestTimeStamp(const QString &url, const QByteArray &query, QByteArray &reply, QString &error,
                      const std::function<bool()> &keepGoing, int timeoutMs)
{
    const QUrl target(url);
    if (!target.isValid() ||
        (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https"))) {
        error = QStringLiteral("%1 is no http or https address").arg(url);
        return false;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/timestamp-query"));
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The timeout runs while no bytes are moving, so a slow reply that keeps arriving may take
    // longer in total.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *answer = manager.post(request, query); // owned by the manager
    // Both flags record why abort() was called; the reply itself would show just a cancelled
    // operation in either case.
    bool tooLong = false, stopped = false;
    QObject::connect(answer, &QNetworkReply::downloadProgress, answer, [&](qint64 received, qint64) {
        // Checked as data arrives, so an endless reply is cut off early. A reply of exactly
        // 1048576 bytes still passes.
        if (received > kMaxReplyBytes) {
            tooLong = true;
            answer->abort();
        }
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, answer, [&] {
        if (keepGoing && !keepGoing()) {
            stopped = true;
            answer->abort();
        }
    });
    // keepGoing is asked ten times a second, even while the network is silent.
    poll.start(100);
    // On the export's job thread (or the command line's before its loop):
    // the reply's events are this thread's own.
    platform::HandleThreadEventsUntil([answer] { return answer->isFinished(); });
    // The flags are tested before the reply's own error, since abort() sets that error too and
    // would be reported as an unreachable authority.
    if (stopped) {
        error = QStringLiteral("cancelled");
        return false;
    }
    if (tooLong) {
        error = QStringLiteral("the time-stamping authority's reply is too long");
        return false;
    }
    const int status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP error such as 404 also sets error(), but it comes with a status. Status 0 means that
    // no HTTP answer arrived, so 404 goes on to the next test and is named there.
    if (answer->error() != QNetworkReply::NoError && status == 0) {
        error = QStringLiteral("the time-stamping authority %1 cannot be reached: %2")
                    .arg(target.host(), answer->errorString());
        return false;
    }
    if (status != 200) {
        error =
            QStringLiteral("the time-stamping authority %1 answered HTTP %2").arg(target.host()).arg(status);
        return false;
    }
    reply = answer->readAll();
    return true;
}

bool CheckTimeStampReply(const QByteArray &query, const QByteArray &reply, QString &error)
{
    TsReqPtr req = ParseQuery(query);
    TsRespPtr response = ParseReply(reply);
    if (!req || !response) {
        error = QStringLiteral("the time-stamping authority's reply is no RFC 3161 reply");
        ERR_clear_error();
        return false;
    }
    // On a granted reply this also empties `error` of any earlier text.
    error = RefusalOf(response.get());
    if (!error.isEmpty())
        return false;
    // The signature's trust is the receiver's to check against the
    // authority's certificate; here the token must answer this query.
    TsVerifyCtxPtr context(TS_REQ_to_TS_VERIFY_CTX(req.get(), nullptr));
    if (!context) {
        error = OpenSslReason();
        return false;
    }
    // Replaces the flags derived from the query: version, digest and nonce are compared, the
    // signature is not. The nonce ties the reply to this one query, so an older stamp over the
    // same digest fails.
    TS_VERIFY_CTX_set_flags(context.get(), TS_VFY_VERSION | TS_VFY_IMPRINT | TS_VFY_NONCE);
    if (TS_RESP_verify_response(context.get(), response.get()) != 1) {
        error = QStringLiteral("the time stamp does not answer the query: ") + OpenSslReason();
        return false;
    }
    return true;
}

// True means that the reply could be read, not that the stamp is good: a wrong digest or a broken
// signature still returns true, and the caller must look at both flags in `info`.
bool ReadTimeStampReply(const QByteArray &reply, const QByteArray &sha256, StampInfo &info, QString &error)
{
    info = {};
    TsRespPtr response = ParseReply(reply);
    if (!response) {
        ERR_clear_error();
        error = QStringLiteral("no RFC 3161 reply");
        return false;
    }
    error = RefusalOf(response.get());
    // Both are null when the reply carries no token, so they are tested before anything is read
    // from them.
    TS_TST_INFO *tst = TS_RESP_get_tst_info(response.get());
    PKCS7 *token = TS_RESP_get_token(response.get());
    if (!error.isEmpty() || !tst || !token) {
        if (error.isEmpty())
            error = QStringLiteral("the reply holds no time stamp");
        return false;
    }
    TS_MSG_IMPRINT *imprint = TS_TST_INFO_get_msg_imprint(tst);
    const ASN1_OCTET_STRING *digest = TS_MSG_IMPRINT_get_msg(imprint);
    const ASN1_OBJECT *algorithm = nullptr;
    X509_ALGOR_get0(&algorithm, nullptr, nullptr, TS_MSG_IMPRINT_get_algo(imprint));
    // The algorithm must match as well as the bytes, because equal bytes under another algorithm
    // would not be a SHA-256 stamp.
    info.digestMatches = OBJ_obj2nid(algorithm) == NID_sha256 &&
                         QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(digest)),
                                    ASN1_STRING_length(digest)) == sha256;

    struct tm when {
    };
    // struct tm counts years from 1900 and months from 0: tm_year 125 and tm_mon 0 give January
    // 2025. If the conversion fails, info.time stays invalid.
    if (ASN1_TIME_to_tm(TS_TST_INFO_get_time(tst), &when) == 1)
        info.time = QDateTime(QDate(when.tm_year + 1900, when.tm_mon + 1, when.tm_mday),
                              QTime(when.tm_hour, when.tm_min, when.tm_sec), Qt::UTC);

    // The signature over the token, by the certificate the token carries.
    X509StorePtr store(X509_STORE_new());
    BioPtr content(BIO_new(BIO_s_mem()));
    // PKCS7_NOVERIFY skips the certificate's chain, so the empty store suffices; the token's
    // digest and signature are still checked. `content` receives the signed bytes, which are not
    // used further. A token without its signer's certificate gives false.
    info.signatureHolds =
        store && content &&
        PKCS7_verify(token, nullptr, store.get(), nullptr, content.get(), PKCS7_NOVERIFY) == 1;
    // A failed verification is a result here, not an error; its queued reasons must not turn up in
    // a later OpenSslReason.
    ERR_clear_error();
    return true;
}

} // namespace evidence
