// The export password dialog "数据导出" and the protocol around it that
// every "导出" button follows.

#include "security/EduceForm1.h"

#include "data/Session.h"
#include "fakes/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "ui/Modal.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace kx {
namespace {

// The one message for a refused entry: a wrong password, a different case, an empty box and an
// account with no stored password are all answered with it.
const QString Refused = QStringLiteral("密码不正确,禁止导出!");

// Each test may overwrite the session's export password, so the fixture copies the session before
// the test and puts it back afterwards. ask() runs the protocol with a handler standing in for the
// user and carries what it saw out in a Seen, because the dialog is examined while it is open.
class ExportPasswordTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = session(); }
    void TearDown() override { session() = saved_; }

    struct Seen {
        bool dialogShown = false;
        bool passwordFocused = false;
        // Starts as true so that a handler that never ran fails the later check that the dialog
        // was hidden.
        bool visibleAfter = true;
        // Empty until the handler has finished. An empty optional equals no grant, so a dialog
        // that never appeared cannot pass for a refused one.
        std::optional<security::ExportGrant> grantOnClose;
    };

    // Runs the protocol; `act` works the shown dialog.
    bool ask(const std::function<void(QDialog&)>& act, Seen& seen)
    {
        // The handler has to be in place before AskExportPassword() runs, since it takes over the
        // moment the dialog would wait for the user. It works the dialog synchronously and returns
        // the dialog's result as the answer.
        ui::ScopedModalHandler modal([&](QWidget& w) {
            auto* dialog = qobject_cast<TEduceForm1*>(&w);
            EXPECT_NE(dialog, nullptr) << "the dialog is a TEduceForm1";
            if (!dialog)
                return 0;
            // Refused is also the starting value, so after a wrong password the grant alone
            // doesn't show that the entry was judged; the message list in the case table does.
            EXPECT_EQ(dialog->grant(), security::ExportGrant::Refused) << "a new dialog grants nothing";
            dialog->show();
            QApplication::setActiveWindow(dialog);
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            seen.dialogShown = true;
            // Read before act, which may press a button and so move the focus or hide the dialog.
            seen.passwordFocused = box(*dialog)->hasFocus();
            act(*dialog);
            seen.visibleAfter = dialog->isVisible();
            seen.grantOnClose = dialog->grant();
            return dialog->result();
        });
        return security::AskExportPassword();
    }

    static QLineEdit* box(QDialog& d) { return d.findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    static void type(QDialog& d, const QString& text) { box(d)->setText(text); }
    static void press(QDialog& d, const char* name)
    {
        auto* button = d.findChild<QPushButton*>(QString::fromLatin1(name));
        // A fatal assertion leaves press() only, not the test that called it. The case then goes
        // on and fails again on its visibility check.
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    ui::ScopedScriptedDialogs dialogs_;
    Session saved_;
};

TEST_F(ExportPasswordTest, AnswersOfTheDialog)
{
    struct Case {
        const char* name;
        QString stored;
        std::function<void(QDialog&)> act;
        security::ExportGrant grant;
        bool exported;
        QStringList messages;
    };
    const QString stored = QStringLiteral("导出9x");
    constexpr auto Granted = security::ExportGrant::Granted;
    constexpr auto No = security::ExportGrant::Refused;
    constexpr auto Cancelled = security::ExportGrant::Cancelled;
    // Only the first row exports. The cancel row types the right password and still ends as
    // Cancelled, so the button decides there and not the text in the box.
    const Case cases[] = {
        {"right password", stored, [&](QDialog& d) { type(d, stored); press(d, "RzBitBtn1"); }, Granted, true, {}},
        {"wrong password", stored, [](QDialog& d) { type(d, QStringLiteral("nope")); press(d, "RzBitBtn1"); }, No,
         false, {Refused}},
        {"other case", QStringLiteral("Abc"), [](QDialog& d) { type(d, QStringLiteral("abc")); press(d, "RzBitBtn1"); },
         No, false, {Refused}},
        {"empty entry", stored, [](QDialog& d) { press(d, "RzBitBtn1"); }, No, false, {Refused}},
        // An account without an export password can never export.
        {"empty entry, no password stored", QString(), [](QDialog& d) { press(d, "RzBitBtn1"); }, No, false, {Refused}},
        {"cancel", stored, [&](QDialog& d) { type(d, stored); press(d, "RzBitBtn2"); }, Cancelled, false, {}},
        // Esc is "取消": nothing refused, nothing reported.
        {"escape", stored, [](QDialog& d) { QTest::keyClick(box(d), Qt::Key_Escape); }, Cancelled, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages pile up across cases, so without this the second refusal would find two texts
        // where one is expected.
        dialogs_->clear();
        // AskExportPassword() takes no argument; the session is how the stored password reaches
        // it.
        session().exportPassword = c.stored;
        Seen seen;
        EXPECT_EQ(ask(c.act, seen), c.exported);
        EXPECT_TRUE(seen.dialogShown);
        EXPECT_TRUE(seen.passwordFocused);
        EXPECT_FALSE(seen.visibleAfter);
        EXPECT_EQ(seen.grantOnClose, c.grant);
        EXPECT_EQ(dialogs_->texts(), c.messages);
        // Runs zero times for the cases without messages; the comparison of texts above is what
        // notices a missing or surplus one.
        for (const auto& shown : dialogs_->shown())
            EXPECT_EQ(shown.caption, QStringLiteral("提示框"));
    }
}

TEST_F(ExportPasswordTest, DialogLooksAsItShould)
{
    // Built directly, without the protocol and without being shown: the title, the echo mode and
    // the flags are already set by the constructor.
    TEduceForm1 dialog(QStringLiteral("x"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("数据导出"));
    EXPECT_EQ(box(dialog)->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

} // namespace
} // namespace kx
