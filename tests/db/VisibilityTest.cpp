// Who sees which staff and customer rows.

#include "db/Visibility.h"
#include "support/DbTest.h"

using namespace kx::db;

namespace {

class VisibilityTest : public kx::test::DbTest {
protected:
    // Puts the condition's SQL behind WHERE and binds its parameters separately, so a quote in the
    // scope, as in ",Q',", cannot end the SQL text. The codes come back in the database's own
    // order.
    QStringList visibleTo(const QString& scope)
    {
        const SqlCondition c = visibilityCondition(conn().dialect(), scope);
        ResultSet rs = conn().query(QStringLiteral("SELECT staID FROM StaffFile WHERE ") + c.sql + QStringLiteral(" ORDER BY staID"),
                                    c.params);
        QStringList ids;
        for (rs.first(); !rs.eof(); rs.next())
            ids << rs[QStringLiteral("staID")].toString();
        return ids;
    }
};

TEST_P(VisibilityTest, ScopeMatchesLiterallyAndUnbuiltChainsAreVisible)
{
    struct Row {
        const char* id;
        QVariant chain;
    };
    // Each chain lists the leaders' codes and then the row's own, with a comma on both sides of
    // each. The last two rows have no chain yet, one as an empty text and one as null.
    const Row rows[] = {
        {"A", QStringLiteral(",TOP,A,")},
        {"A_B", QStringLiteral(",TOP,A,A_B,")},
        {"AxB", QStringLiteral(",TOP,A,AxB,")},
        {"P%", QStringLiteral(",TOP,P%,")},
        {"PQ", QStringLiteral(",TOP,PQ,")},
        {"Q'", QStringLiteral(",TOP,Q',")},
        {"empty", QStringLiteral("")},
        {"null", QVariant()},
    };
    for (const Row& r : rows)
        conn().execute(QStringLiteral("INSERT INTO StaffFile (staID, AllLeaderVsSelfCode) VALUES (?, ?)"),
                       {QString::fromLatin1(r.id), r.chain});

    struct Case {
        const char* scope;
        QStringList visible;
    };
    // The scope ",A," occurs inside ",TOP,A,A_B," and ",TOP,A,AxB,", so A sees both besides
    // itself, while ",A_B," occurs in one chain only.
    const Case cases[] = {
        {",A,", {"A", "AxB", "A_B", "empty", "null"}},
        {",A_B,", {"A_B", "empty", "null"}}, // "_" is no wildcard: AxB stays hidden
        {",P%,", {"P%", "empty", "null"}},   // "%" is no wildcard: PQ stays hidden
        {",Q',", {"Q'", "empty", "null"}},
        {",nobody,", {"empty", "null"}},
    };
    for (const Case& c : cases) {
        QStringList expected = c.visible;
        // The comparison depends on order. Sorting by character code puts "A_B" before "AxB", and
        // the database has to return them the same way.
        expected.sort();
        EXPECT_EQ(visibleTo(QString::fromLatin1(c.scope)), expected) << c.scope;
    }
}

KX_INSTANTIATE_BOTH_KINDS(VisibilityTest);

} // namespace
