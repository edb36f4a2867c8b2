#include "settings/AIProvider.h"
#include "settings/KeyStore.h"
#include "settings/SettingsManager.h"
#include "support/FakeKeyStore.h"
#include "support/TestEnvironment.h"

#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(AIProvider)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestAIProvider : public QObject {
    Q_OBJECT
    TestEnvironment env;

private Q_SLOTS:
    void endpointURL_data() {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<std::optional<QString>>("base");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logged"); // after "无效，使用内置地址: ", or empty
        const QString deepseek = QStringLiteral("https://api.deepseek.com/chat/completions");
        const QString qwen =
            QStringLiteral("https://dashscope.aliyuncs.com/compatible-mode/v1/chat/completions");
        const auto row = [](const char* name, AIProvider provider, const std::optional<QString>& base,
                            const QString& expected, const char* logged = "") {
            QTest::newRow(name) << provider << base << expected << QString::fromUtf8(logged);
        };
        row("built in", AIProvider::deepseek, std::nullopt, deepseek);
        row("local base", AIProvider::deepseek, QStringLiteral(" http://127.0.0.1:8080 "),
            QStringLiteral("http://127.0.0.1:8080/chat/completions"));
        row("gateway path kept", AIProvider::qwen, QStringLiteral("HTTPS://gw.example/ai//"),
            QStringLiteral("https://gw.example/ai/compatible-mode/v1/chat/completions"));
        row("no host", AIProvider::deepseek, QStringLiteral("localhost:8080"), deepseek, "localhost:8080");
        row("other scheme", AIProvider::qwen, QStringLiteral("ftp://example.org"), qwen, "ftp://example.org");
        row("scheme alone", AIProvider::qwen, QStringLiteral("http:"), qwen, "http:");
        // A refused address never brings its credentials into the log.
        row("credentials", AIProvider::qwen, QStringLiteral("ftp://me:sk-pass@example.org/v1?key=sk-q#sk-f"),
            qwen, "ftp://***@example.org/v1");
        row("credentials, unparsable", AIProvider::deepseek, QStringLiteral("htps//me:sk-pass@gw example/x"),
            deepseek, "htps//***@gw example/x");
    }

    void endpointURL() {
        QFETCH(AIProvider, provider);
        QFETCH(std::optional<QString>, base);
        QFETCH(QString, expected);
        QFETCH(QString, logged);
        const qsizetype mark = readLog().size();
        QCOMPARE(AIProviders::endpointURL(provider, base).toString(), expected);
        const QString log = readLog().mid(mark);
        QCOMPARE(log.contains(QStringLiteral(" 无效，使用内置地址: ") + logged + QLatin1Char('\n')),
                 !logged.isEmpty());
        QVERIFY(!log.contains(QStringLiteral("sk-")));
    }
};

QTEST_GUILESS_MAIN(TestAIProvider)
#include "tst_ai_provider.moc"
