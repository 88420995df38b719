/*
 * Checks the request paths ApiQuery builds, comparing whole strings so that order, separators and
 * percent-encoding all count. A data-driven test pins the encoding of text, the next one mixes the
 * value types, and the last covers a missing value, which is either left out or refused with an
 * AppError.
 */
#include "core/app_error.h"
#include "services/api_query.h"

#include "test_support.h"

#include <QTest>

class ApiQueryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodesEveryValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("p?k=abc");
        // A null string still writes its key with nothing after the equals sign; only an empty
        // optional given to addIfPresent drops the key.
        QTest::newRow("blank") << QString() << QStringLiteral("p?k=");
        QTest::newRow("space") << QStringLiteral("a b") << QStringLiteral("p?k=a%20b");
        QTest::newRow("ampersand") << QStringLiteral("a&x=1") << QStringLiteral("p?k=a%26x%3D1");
        QTest::newRow("hash") << QStringLiteral("#1") << QStringLiteral("p?k=%231");
        QTest::newRow("plus") << QStringLiteral("1+1") << QStringLiteral("p?k=1%2B1");
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("p?k=a%2Fb");
        QTest::newRow("accents") << QStringLiteral("João") << QStringLiteral("p?k=Jo%C3%A3o");
        // The letter and its combining tilde must go out as two code points; composed into one
        // they would give %C3%A3.
        QTest::newRow("decomposed accent") << QStringLiteral("a\u0303") << QStringLiteral("p?k=a%CC%83");
        QTest::newRow("unreserved kept") << QStringLiteral("a-b.c_d~e") << QStringLiteral("p?k=a-b.c_d~e");
    }
    void encodesEveryValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(ApiQuery(QStringLiteral("p")).add("k", value).toString(), expected);
    }

    void keepsTheOrderAndKinds()
    {
        // The id is 2^53 + 1, which a double can't hold: a detour through floating point would end
        // it in 992.
        const QString q = ApiQuery(QStringLiteral("Fiscal/NFe"))
                              .add("pagina", 2)
                              .add("unico", false)
                              .addList("idFilial", {1, 22, 3})
                              .add("busca", QStringLiteral("x y"))
                              .add("id", qint64(9007199254740993));
        // Commas between list items stay bare, and a path without parameters gets no question
        // mark.
        QCOMPARE(q, QStringLiteral("Fiscal/NFe?pagina=2&unico=false&idFilial=1,22,3&busca=x%20y&id=9007199254740993"));
        QCOMPARE(ApiQuery(QStringLiteral("a/b")).toString(), QStringLiteral("a/b"));
    }

    void optionalValues()
    {
        const std::optional<qint64> none;
        const std::optional<QString> texto = QStringLiteral("&");
        QCOMPARE(ApiQuery(QStringLiteral("p")).addIfPresent("a", none).addIfPresent("b", texto).toString(),
                 QStringLiteral("p?b=%26"));
        QCOMPARE(ApiQuery(QStringLiteral("p")).add("b", texto).toString(), QStringLiteral("p?b=%26"));
        // QFAIL ends the test if add returns normally, so only the exception reaches the message
        // check.
        try {
            ApiQuery(QStringLiteral("p")).add("idFilial", none);
            QFAIL("a missing required value must be refused");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Consulta sem o valor obrigatório \"idFilial\""));
        }
    }
};

TARVICO_QTEST_GUILESS_MAIN(ApiQueryTest)
#include "api_query_test.moc"
