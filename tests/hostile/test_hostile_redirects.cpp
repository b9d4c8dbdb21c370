// A watch page that redirects to a "verification page": only a page of the
// site itself is handed to the browser dialog; any other address ends the
// item with an error that names it.
#include "base/AppLog.h"
#include "base/Localization.h"
#include "base/TextFill.h"
#include "base/TextIds.h"
#include "retrieval/DownloadMessages.h"
#include "retrieval/HttpSession.h"
#include "retrieval/YouTubeExtractor.h"

#include "support/RawHttpServer.h"
#include "support/RecordingContext.h"
#include "support/TempDirTest.h"

class HostileRedirects : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ClearCookies();
        InitLog(Path("ruzivar.log"));
    }
    void TearDown() override {
        ShutdownLog();
        qunsetenv("ZORV_CONNECT_TO");
        TempDirTest::TearDown();
    }
};

TEST_F(HostileRedirects, OnlyTheSitesOwnVerificationPageIsShown) {
    RawHttpServer page("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 13\r\n"
                       "Connection: close\r\n\r\n<p>verify</p>");
    const QByteArray pagePort = QByteArray::number(page.Port());
    const struct {
        const char* location;
        bool shown;
    } cases[] = {
        {"http://www.youtube.com:8080/das_captcha?next=%2Fwatch", true}, // the same host
        {"http://m.youtube.com/das_captcha?next=%2Fwatch", true},        // a host of the site
        {"http://youtube.com/das_captcha", true},
        {"http://evil.example/phish?das_captcha", false},
        {"http://youtube.com.evil.example/das_captcha", false},
        {"http://notyoutube.com/das_captcha", false},
        {"http://www.youtube.com:8080@evil.example/das_captcha", false},
        {"ftp://www.youtube.com:8080/das_captcha", false}, // another scheme
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        RawHttpServer watch(QByteArray("HTTP/1.1 302 Found\r\nLocation: ") + c.location +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        QByteArray routes = "www.youtube.com:80:127.0.0.1:" + QByteArray::number(watch.Port());
        for (const char* host : {"www.youtube.com:8080", "m.youtube.com:80", "youtube.com:80",
                                 "evil.example:80", "youtube.com.evil.example:80", "notyoutube.com:80"})
            routes += QByteArray(",") + host + ":127.0.0.1:" + pagePort;
        qputenv("ZORV_CONNECT_TO", routes);
        RecordingContext context;
        YouTubeExtractor extractor;
        extractor.owner = &context;
        extractor.videoId = QStringLiteral("zvCaptcha01");
        const int result = extractor.Step1_GetVideoWebPage();
        if (c.shown) {
            EXPECT_EQ(result, DownloadStatus::CaptchaRequired);
            EXPECT_EQ(context.captchaAddress, QLatin1String(c.location));
        } else {
            EXPECT_EQ(result, DownloadStatus::Error);
            EXPECT_TRUE(context.captchaAddress.isEmpty()) << context.captchaAddress.toStdString();
            EXPECT_EQ(context.lastError, FillFormat(LoadText(TextId::VerificationOffSite), {c.location}));
        }
    }
}
