#include "settings/AIProvider.h"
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
        const QString deepseek = QStringLiteral("https://api.deepseek.com/chat/completions");
        const QString qwen =
            QStringLiteral("https://dashscope.aliyuncs.com/compatible-mode/v1/chat/completions");
        QTest::newRow("built in") << AIProvider::deepseek << std::optional<QString>() << deepseek;
        QTest::newRow("local base") << AIProvider::deepseek
                                    << std::optional(QStringLiteral(" http://127.0.0.1:8080 "))
                                    << QStringLiteral("http://127.0.0.1:8080/chat/completions");
        QTest::newRow("gateway path kept")
            << AIProvider::qwen << std::optional(QStringLiteral("HTTPS://gw.example/ai//"))
            << QStringLiteral("https://gw.example/ai/compatible-mode/v1/chat/completions");
        QTest::newRow("no host") << AIProvider::deepseek << std::optional(QStringLiteral("localhost:8080"))
                                 << deepseek;
        QTest::newRow("scheme alone") << AIProvider::qwen << std::optional(QStringLiteral("http:")) << qwen;
        // A refused address never brings its credentials into the log.
        QTest::newRow("credentials, other scheme")
            << AIProvider::qwen
            << std::optional(QStringLiteral("ftp://me:sk-pass@example.org/v1?key=sk-q#sk-f")) << qwen;
        QTest::newRow("credentials, unparsable")
            << AIProvider::deepseek << std::optional(QStringLiteral("htps//me:sk-pass@gw example/x"))
            << deepseek;
    }
    void endpointURL() {
        QFETCH(AIProvider, provider);
        QFETCH(std::optional<QString>, base);
        QFETCH(QString, expected);
        const qsizetype mark = readLog().size();
        QCOMPARE(AIProviders::endpointURL(provider, base).toString(), expected);
        QVERIFY(!readLog().mid(mark).contains(QStringLiteral("sk-")));
    }
};

QTEST_GUILESS_MAIN(TestAIProvider)
#include "tst_ai_provider.moc"
