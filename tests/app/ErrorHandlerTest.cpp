// An error that a handler does not catch is shown, and the program goes on.

#include "db/DbError.h"
#include "fakes/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(DefaultErrorHandler, ShowsTheErrorAndKeepsRunning)
{
    kx::ui::ScopedScriptedDialogs dialogs;
    QPushButton button(QStringLiteral("删除"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        throw kx::db::SqlError(QStringLiteral("违反约束"), QStringLiteral("DELETE FROM X"));
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(dialogs->shown().size(), 2u);
    EXPECT_EQ(dialogs->last().kind, kx::ui::ScriptedDialogs::Kind::Error);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("违反约束"));
    EXPECT_EQ(dialogs->last().caption, QStringLiteral("凯迅订单管理系统"));
}

// Qt's own texts (file dialogs, standard buttons) are Chinese like the rest
// of the program.
TEST(ApplicationTexts, QtsOwnTextsAreChinese)
{
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
}

} // namespace
