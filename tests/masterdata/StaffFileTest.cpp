// The staff file "员工档案" and the record window under it, driven through
// its controls on both database kinds.

#include "MasterDataFixture.h"

#include "masterdata/StaffFileForm1.h"
#include "ui/Modal.h"
#include "widgets/DataGrid.h"
#include "widgets/PickerBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kx::test {
namespace {

using masterdata::RecordMode;

// The tests compare the complete list of dialog texts, so a question that is missing, extra or out
// of order fails them.
const QString AskSave = QStringLiteral("确认保存数据吗?");
const QString Required = QStringLiteral("请输入必填项目(天蓝色背景区域+银色背景区域四选一)");

// Tests prepare rows and login first, then call open() and drive the window by control name.
// Answers to questions are queued before the click that raises them, as the dialogs run inside
// that click.
class StaffFileTest : public RecordWindowTest {
protected:
    // Call it after the test data and the login are in place. A row added behind an open window
    // needs the window closed and opened again, as the reserved-code test does.
    void open()
    {
        window_ = std::make_unique<TStaffFileForm1>();
        window_->show();
        settle();
    }
    widgets::PickerBox& leader() { return *child<widgets::PickerBox>(*window_, "RzButtonEdit1"); }
    // "添加" and every required box filled; contacts only when asked.
    void fillNew(const QString& code, const QString& name, bool withContact = true)
    {
        // Starts a new record, so the window must be in browse mode when fillNew is called.
        // Refilling a record already being inserted would not go through this button properly.
        click("RzButton4");
        child<QLineEdit>(*window_, "RzEdit3")->setText(code);
        type("DBEdit2", name);
        type("DBEdit3", name);
        child<QComboBox>(*window_, "DBComboBox1")->setEditText(QStringLiteral("女"));
        // Writes the leader straight into the box, without the picker, so tests that are not about
        // the picker need no modal handler.
        leader().setCode(QStringLiteral("00000000"));
        leader().setText(QStringLiteral("00000000"));
        if (withContact)
            type("DBEdit9", QStringLiteral("12345"));
    }
    // Writes a real PNG into the test's directory and returns its full path, because the path
    // itself ends up in the staff record.
    QString picture(const QString& name)
    {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir_.file(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // RzButton9 loads the file and RzButton10 stores it. Pass true for replaceQuestion when the
    // record already has a stored picture, since storing then asks before replacing it.
    void loadAndStore(const QString& path, bool replaceQuestion)
    {
        dialogs_->answerFile(path);
        click("RzButton9");
        if (replaceQuestion)
            dialogs_->answer(true);
        click("RzButton10");
    }
};

// The reserved-code test belongs to inserting. Editing a record that already has such a code must
// still work, or that record could never be changed.
TEST_P(StaffFileTest, ReservedCodesAreRefusedOnInsertOnly)
{
    open();
    for (const char* code : {" TOP ", "admin", " 00000000"}) {
        SCOPED_TRACE(code);
        dialogs_->clear();
        fillNew(QString::fromLatin1(code), QStringLiteral("王五"));
        click("RzButton6");
        const QString word = QString::fromLatin1(code).trimmed();
        // The refusal is the only dialog: the code is checked before the save question, so no
        // answer is queued for it. The message names the trimmed code.
        EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral(" %1 为系统保留名,禁止使用,请重新输入新代码!").arg(word)});
        EXPECT_EQ(window_->mode(), RecordMode::Insert);
        dialogs_->answer(true); // 放弃保存数据吗?
        click("RzButton7");
        EXPECT_EQ(window_->mode(), RecordMode::Browse);
    }
    // The one row was there before the test began, so none of the three refused codes was stored.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffFile")), 1);

    // A record that already carries such a code is edited without the test.
    window_.reset();
    // The window was closed first so that the reopened one lists this row, which is inserted
    // directly and bypasses the window's check.
    addStaff(QStringLiteral("TOP"), QStringLiteral("顶"));
    open();
    select(QStringLiteral("TOP"));
    click("RzButton3");
    type("DBEdit11", QStringLiteral("备注"));
    dialogs_->clear();
    dialogs_->answer(true);
    click("RzButton6");
    EXPECT_EQ(dialogs_->texts(), QStringList{AskSave});
    EXPECT_EQ(staffValue(QStringLiteral("TOP"), QStringLiteral("staRemarks")).toString(), QStringLiteral("备注"));
    EXPECT_EQ(window_->mode(), RecordMode::Browse);
}

// Unlike a reserved code, missing boxes are reported after the save question has been answered
// with yes. The window then stays in insert mode with its boxes filled.
TEST_P(StaffFileTest, AllFourContactsEmptyAreRefused)
{
    open();
    fillNew(QStringLiteral("S1"), QStringLiteral("王五"), false);
    dialogs_->answer(true);
    click("RzButton6");
    EXPECT_EQ(dialogs_->texts(), (QStringList{AskSave, Required}));
    EXPECT_EQ(window_->mode(), RecordMode::Insert);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staID = 'S1'")), 0);

    // One of the four is enough.
    type("DBEdit10", QStringLiteral("a@b.cn"));
    dialogs_->clear();
    dialogs_->answer(true);
    click("RzButton6");
    EXPECT_EQ(dialogs_->texts(), QStringList{AskSave});
    EXPECT_EQ(staffValue(QStringLiteral("S1"), QStringLiteral("staEmail")).toString(), QStringLiteral("a@b.cn"));
    // The table now holds two rows, the one present from the start and S1. The footer shows 1
    // because the staff list leaves the first one out.
    EXPECT_EQ(grid().footerText(QStringLiteral("ID")), QStringLiteral("1"));
}

TEST_P(StaffFileTest, DuplicateNameAsksTwice)
{
    addStaff(QStringLiteral("S1"), QStringLiteral("张三"));
    open();
    // The declined round comes first: it stores nothing, so the second round can use code S2
    // again.
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second);
        fillNew(QStringLiteral("S2"), QStringLiteral("张三"));
        dialogs_->clear();
        dialogs_->answer(true);
        // The first answer goes to the first save question and this one to the repeated question.
        // The notice about the name in between takes no answer.
        dialogs_->answer(second);
        click("RzButton6");
        EXPECT_EQ(dialogs_->texts(), (QStringList{AskSave, QStringLiteral("此姓名的员工已存在!"), AskSave}));
        EXPECT_EQ(window_->mode(), RecordMode::Browse);
        // Declining the repeated question also returns to browse mode, so only the row count tells
        // the two outcomes apart.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staID = 'S2'")), second ? 1 : 0);
    }
    // An existing code is refused on insert.
    fillNew(QStringLiteral("S2"), QStringLiteral("李四"));
    dialogs_->clear();
    dialogs_->answer(true);
    click("RzButton6");
    EXPECT_EQ(dialogs_->texts(), (QStringList{AskSave, QStringLiteral("该员工代码已经存在,请重新输入代码!")}));
}

TEST_P(StaffFileTest, SaveWritesPlainBoxesAndTheAccountNames)
{
    // A login account with the same code exists before the staff record. Saving the staff member
    // must bring the account's old name up to date.
    conn().execute(QStringLiteral("INSERT INTO Land (lanBarbarismCode, lanName, lanSimpleName) VALUES ('S9', 'old', 'old')"));
    open();
    fillNew(QStringLiteral("S9"), QStringLiteral("赵六"));
    type("DBEdit5", QStringLiteral("2024-03-05"));
    dialogs_->answer(true);
    click("RzButton6");
    EXPECT_EQ(staffValue(QStringLiteral("S9"), QStringLiteral("LeaderCode")).toString(), QStringLiteral("00000000"));
    // Only the start is compared, since the stored value may carry a time after the date,
    // depending on the database kind.
    EXPECT_TRUE(staffValue(QStringLiteral("S9"), QStringLiteral("staInDate")).toString().startsWith(QStringLiteral("2024-03-05")));
    // A box left empty must be stored as NULL, not as an empty string.
    EXPECT_TRUE(db::value::isNull(staffValue(QStringLiteral("S9"), QStringLiteral("staDepartment"))));
    EXPECT_EQ(db::value::toText(conn().scalar(QStringLiteral("SELECT lanName FROM Land WHERE lanBarbarismCode = 'S9'"))),
              QStringLiteral("赵六"));
    // After the save the list is positioned on the new record.
    EXPECT_EQ(db::value::toText(grid().value(grid().currentRow(), QStringLiteral("staID"))), QStringLiteral("S9"));
}

// S1 is held by a customer and S2 by a login account, so both are refused. S3 has neither and can
// go, along with its attachment.
TEST_P(StaffFileTest, DeleteIsRefusedByReferencesBeforeAnyQuestion)
{
    addStaff(QStringLiteral("S1"), QStringLiteral("有客户"));
    addStaff(QStringLiteral("S2"), QStringLiteral("有帐号"));
    addStaff(QStringLiteral("S3"), QStringLiteral("可删"));
    conn().execute(QStringLiteral("INSERT INTO CustomerFile (cusID, cus_staID) VALUES ('C1', 'S1')"));
    conn().execute(QStringLiteral("INSERT INTO Land (lanBarbarismCode) VALUES ('S2')"));
    // Both attachments carry the code S3 but belong to different files. Deleting by code alone
    // would also take the customer's.
    conn().execute(QStringLiteral("INSERT INTO crm_blob (bLinkTableName, bLinkCode, bIsPhoto) VALUES "
                                  "('CRM_STAFFFILE', 'S3', '1'), ('CRM_CUSTOMERFILE', 'S3', '1')"));
    open();
    struct Case {
        const char* code;
        const char* message;
    };
    for (const Case c : {Case{"S1", " 有客户隶属该员工,禁止删除! "}, Case{"S2", " 请先删除该员工的登陆帐号! "}}) {
        SCOPED_TRACE(c.code);
        select(QString::fromLatin1(c.code));
        dialogs_->clear();
        // No answer is queued here: the references are checked first, and the refusal must be the
        // only dialog.
        click("RzButton5");
        EXPECT_EQ(dialogs_->texts(), QStringList{QString::fromUtf8(c.message)});
    }
    select(QStringLiteral("S3"));
    dialogs_->clear();
    dialogs_->answer(true);
    click("RzButton5");
    EXPECT_EQ(dialogs_->texts(), (QStringList{QStringLiteral("确认删除记录吗?"), QStringLiteral("删除记录成功!")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staID = 'S3'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_blob WHERE bLinkCode = 'S3'")), 1) << "only the staff attachment goes";
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
}

// Follows one attachment through storing, replacing and clearing. The crm_blob row is reused
// throughout, so its count stays at 1.
TEST_P(StaffFileTest, PictureStoredTwiceKeepsOneAttachmentAndClearEmptiesIt)
{
    addStaff(QStringLiteral("S1"), QStringLiteral("张三"));
    open();
    const QString first = picture(QStringLiteral("a.png"));
    const QString second = picture(QStringLiteral("b.png"));
    loadAndStore(first, false);
    loadAndStore(second, true);
    // The dialogs are not cleared between the two stores, so this list shows that the first one
    // asked nothing and only the second asked about replacing.
    EXPECT_EQ(dialogs_->texts(), (QStringList{QStringLiteral("图片已保存!"), QStringLiteral("将替换掉数据库中原有图片,需要继续吗?"),
                                              QStringLiteral("图片已保存!")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_blob WHERE bLinkTableName = 'CRM_STAFFFILE' AND bLinkCode = 'S1'")), 1);
    EXPECT_EQ(staffValue(QStringLiteral("S1"), QStringLiteral("staPhotoAddress")).toString(), second);
    EXPECT_FALSE(window_->picturePending());

    // Shown when asked for, within the picture box: a picture that asks for
    // more room than the box has moves the record panel beside it.
    child<QCheckBox>(*window_, "RzCheckBox1")->setChecked(true);
    settle();
    const QLabel* picture = child<QLabel>(*window_, "Image1");
    EXPECT_FALSE(picture->pixmap().isNull());
    // A QLabel's size hint follows its pixmap, so a hint within the label's own size means the
    // picture was fitted to the box.
    EXPECT_LE(picture->sizeHint().width(), picture->width());
    EXPECT_LE(picture->sizeHint().height(), picture->height());

    dialogs_->clear();
    dialogs_->answer(true);
    click("RzButton11");
    EXPECT_EQ(dialogs_->texts(), (QStringList{QStringLiteral("将清空图片,确认继续吗?"), QStringLiteral("图片已清除!")}));
    // Clearing keeps the attachment row and sets its content and file name to NULL. Only the path
    // in the staff record becomes empty.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_blob WHERE bLinkCode = 'S1' AND bBlob IS NULL AND bLinkFileName IS NULL")), 1);
    EXPECT_EQ(staffValue(QStringLiteral("S1"), QStringLiteral("staPhotoAddress")).toString(), QString());
    dialogs_->clear();
    // With the picture already gone there is nothing to confirm, so the notice comes without a
    // question.
    click("RzButton11");
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("没有图片！")});
    // Storing needs a freshly loaded picture. The one loaded earlier was used up by its own store.
    click("RzButton10");
    EXPECT_EQ(dialogs_->last().text, QStringLiteral("请先载入图片!"));
}

TEST_P(StaffFileTest, LongPicturePathIsStoredCutTo100)
{
    addStaff(QStringLiteral("S1"), QStringLiteral("张三"));
    open();
    // The directory, a slash, the filler and ".png" must add up to 120 characters. With a
    // directory of 30 characters the filler is 120 - 30 - 1 - 4 = 85.
    const int room = 120 - static_cast<int>(dir_.path().size()) - 1 - 4;
    // With a temporary directory too long to leave room for a filler, the test stops here instead
    // of checking a path of the wrong length.
    ASSERT_GT(room, 0);
    const QString path = picture(QString(room, QLatin1Char('p')) + QStringLiteral(".png"));
    ASSERT_EQ(path.size(), 120);
    loadAndStore(path, false);
    // The file is read through its full path, and only the text kept in the staff record is
    // shortened.
    EXPECT_EQ(staffValue(QStringLiteral("S1"), QStringLiteral("staPhotoAddress")).toString(), path.left(100));
}

TEST_P(StaffFileTest, PicturePathCutDoesNotSplitACharacter)
{
    addStaff(QStringLiteral("S1"), QStringLiteral("张三"));
    open();
    // The 100th character of the path is the first half of "😀".
    const int before = 99 - static_cast<int>(dir_.path().size()) - 1;
    ASSERT_GT(before, 0);
    const QString path = picture(QString(before, QLatin1Char('p')) + QStringLiteral("😀ppppp.png"));
    ASSERT_TRUE(path.at(99).isHighSurrogate());
    loadAndStore(path, false);
    // Cutting at 100 would keep a lone high surrogate, which is not valid text, so the cut moves
    // back by one to 99.
    EXPECT_EQ(staffValue(QStringLiteral("S1"), QStringLiteral("staPhotoAddress")).toString(), path.left(99));
}

TEST_P(StaffFileTest, LeaderCodeLongerThanItsColumnIsStoredCutTo8)
{
    // The staff code has ten characters, and the test needs it stored whole so that the picker can
    // hand it over.
    addStaff(QStringLiteral("ABCDEFGHIJ"), QStringLiteral("长代码"));
    open();
    fillNew(QStringLiteral("S1"), QStringLiteral("王五"));
    {
        // The handler lives only in this block, so the save below runs without it.
        ui::ScopedModalHandler picker(pressInPicker("RzButton2", QStringLiteral("ABCDEFGHIJ")));
        leader().button()->click();
    }
    // The box keeps all ten characters. The cut to ABCDEFGH happens on saving, not when the picker
    // answers.
    EXPECT_EQ(leader().code(), QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(leader().text(), QStringLiteral("长代码"));
    dialogs_->answer(true);
    click("RzButton6");
    EXPECT_EQ(staffValue(QStringLiteral("S1"), QStringLiteral("LeaderCode")).toString(), QStringLiteral("ABCDEFGH"));
}

TEST_P(StaffFileTest, ReturnEmptyInLeaderPickerEmptiesLeaderAndSaveIsRefused)
{
    addStaff(QStringLiteral("S1"), QStringLiteral("张三"), QStringLiteral("00000000"));
    open();
    EXPECT_EQ(leader().text(), QStringLiteral("00000000"));
    click("RzButton3");
    {
        // This is the picker's RzButton3, "return empty". The window's own button of the same
        // name, clicked above, starts editing.
        ui::ScopedModalHandler picker(pressInPicker("RzButton3"));
        leader().button()->click();
    }
    EXPECT_EQ(leader().code(), QString());
    EXPECT_EQ(leader().text(), QString());
    dialogs_->answer(true);
    click("RzButton6");
    EXPECT_EQ(dialogs_->texts(), (QStringList{AskSave, Required}));
    // The refused save must leave the stored leader alone, even though the box on screen is
    // already empty.
    EXPECT_EQ(staffValue(QStringLiteral("S1"), QStringLiteral("LeaderCode")).toString(), QStringLiteral("00000000"));

    // A cancelled picker leaves the box as it was.
    leader().setCode(QStringLiteral("X1"));
    leader().setText(QStringLiteral("某人"));
    {
        ui::ScopedModalHandler picker(pressInPicker("RzButton4"));
        leader().button()->click();
    }
    EXPECT_EQ(leader().code(), QStringLiteral("X1"));
    EXPECT_EQ(leader().text(), QStringLiteral("某人"));
}

// The paths of A and A1 contain ",00000000,", while B's does not. N and M have no usable path and
// are listed for that reason, M even though its leader B is hidden.
TEST_P(StaffFileTest, UserUnderReservedRecordSeesItsSubtreeAndUncodedStaff)
{
    addStaff(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("00000000"), QStringLiteral(",TOP,00000000,A,"));
    addStaff(QStringLiteral("A1"), QStringLiteral("甲一"), QStringLiteral("A"), QStringLiteral(",TOP,00000000,A,A1,"));
    addStaff(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("TOP"), QStringLiteral(",TOP,B,"));
    addStaff(QStringLiteral("N"), QStringLiteral("新"), QStringLiteral("A"), QStringLiteral(""));
    addStaff(QStringLiteral("M"), QStringLiteral("新二"), QStringLiteral("B"));
    loginAs(QStringLiteral("someone"), QStringLiteral(",A,B,B1,"), QStringLiteral("00000000"));
    open();
    // The rows come in the order they were added, not by code: N stands before M.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("N"), QStringLiteral("M")}));
    EXPECT_EQ(grid().footerText(QStringLiteral("ID")), QStringLiteral("4"));
}

TEST_P(StaffFileTest, SearchAndDepartmentFilter)
{
    addStaff(QStringLiteral("S1"), QStringLiteral("wang"), QStringLiteral("TOP"), {}, QStringLiteral("销售"));
    addStaff(QStringLiteral("S2"), QStringLiteral("li"), QStringLiteral("TOP"), {}, QStringLiteral("仓库"));
    addStaff(QStringLiteral("S3"), QStringLiteral("wu"));
    // A name with a percent sign, to show that the search takes it literally and not as a LIKE
    // wildcard.
    addStaff(QStringLiteral("S4"), QStringLiteral("w%"));
    open();
    auto* search = child<QLineEdit>(*window_, "RzEdit1");
    struct Case {
        const char* text;
        QStringList codes;
    };
    // "W" finds wang, wu and w% regardless of case. "w%" must find S4 alone, as a wildcard would
    // also bring S1 and S3, and an empty search lists everybody.
    for (const Case& c : {Case{"W", {"S1", "S3", "S4"}}, Case{"w%", {"S4"}}, Case{"", {"S1", "S2", "S3", "S4"}}}) {
        SCOPED_TRACE(c.text);
        search->setText(QString::fromLatin1(c.text));
        click("RzButton1");
        EXPECT_EQ(listed(), c.codes);
    }
    auto* filter = child<QComboBox>(*window_, "RzComboBox1");
    EXPECT_EQ(filter->count(), 3) << "the empty entry and two departments";
    filter->setCurrentText(QStringLiteral("仓库"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("S2")});
    // The empty entry is a filter of its own: it lists staff without a department, here S3 and S4,
    // rather than everybody.
    filter->setCurrentIndex(filter->findText(QString()));
    filter->setEditText(QString());
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("S3"), QStringLiteral("S4")}));
    // A double click in the filter's edit field removes the filter, so all four are listed again.
    QTest::mouseDClick(filter->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(listed().size(), 4);
}

TEST_P(StaffFileTest, RightsAndContactMasks)
{
    addStaff(QStringLiteral("S1"), QStringLiteral("张三"));
    loginAs(QStringLiteral("someone"), QStringLiteral(",A,B,B1,B1B,B1E,"), QStringLiteral("00000000"));
    open();
    struct Case {
        const char* name;
        bool visible;
    };
    // isVisible() holds only if the window itself is shown, which open() sees to. The user may add
    // a record but not edit or delete one, nor load a picture.
    for (const Case c : {Case{"RzButton3", false}, Case{"RzButton9", false}, Case{"RzButton4", true}, Case{"RzButton5", false},
                         Case{"RzButton2", false}, Case{"RzCheckBox2", true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(child<QWidget>(*window_, c.name)->isVisible(), c.visible);
    }
    auto* contacts = child<QCheckBox>(*window_, "RzCheckBox2");
    EXPECT_FALSE(contacts->isChecked());
    EXPECT_TRUE(child<QLineEdit>(*window_, "RzEdit6")->isVisible());
    // With the box unticked, a field reading *** is shown in place of the contact, and the grid
    // hides its staQQ column. Ticking it must undo both together.
    EXPECT_EQ(child<QLineEdit>(*window_, "RzEdit6")->text(), QStringLiteral("***"));
    const int qq = columnIndex(grid(), QStringLiteral("staQQ"));
    EXPECT_TRUE(grid().isColumnHidden(qq));
    contacts->setChecked(true);
    EXPECT_FALSE(child<QLineEdit>(*window_, "RzEdit6")->isVisible());
    EXPECT_FALSE(grid().isColumnHidden(qq));
}

TEST_P(StaffFileTest, EditModeDisablesBrowsingAndColoursPanels)
{
    addStaff(QStringLiteral("S1"), QStringLiteral("张三"));
    open();
    auto* panel = child<QWidget>(*window_, "RzPanel2");
    EXPECT_FALSE(panel->isEnabled());
    // The panel's colour depends on the mode: this one for browsing, another once RzButton3 has
    // started editing.
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(0xC0, 0xDC, 0xC0));
    click("RzButton3");
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(*window_, "RzEdit3")->isEnabled()) << "a code never changes";
    // The grid is locked while editing, so the current row cannot change under the record being
    // edited.
    EXPECT_FALSE(grid().isEnabled());
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(0xEF, 0xCD, 0xAB));
    EXPECT_EQ(child<QLineEdit>(*window_, "DBEdit2")->palette().color(QPalette::Base), QColor(0xA6, 0xCA, 0xF0));
    // Nothing typed: saving leaves quietly.
    click("RzButton6");
    EXPECT_TRUE(dialogs_->texts().isEmpty());
    EXPECT_EQ(window_->mode(), RecordMode::Browse);
    // The panel is disabled in browse mode, so isEnabled() would be false for every box in it.
    // isEnabledTo(panel) leaves the panel's own state out.
    EXPECT_TRUE(child<QLineEdit>(*window_, "RzEdit3")->isEnabledTo(panel)) << "panel disabled, code box ready";
}

// An impossible date is refused on "保存", naming the box by its label,
// before anything is asked; the window stays in its mode with the text kept.
TEST_P(StaffFileTest, ImpossibleDateIsRefusedNamingTheBox)
{
    addStaff(QStringLiteral("S1"), QStringLiteral("张三"));
    open();
    struct Case {
        bool inserting;
        const char* box;
        const char* typed;
        const char* label;
        const char* column;
    };
    // Both dates have the right shape but do not exist: February has no 30th day and there is no
    // month 13. One is typed while editing and the other while inserting, so both modes are
    // covered.
    for (const Case c : {Case{false, "DBEdit6", "2030-02-30", "离职", "staDimissionDate"},
                         Case{true, "DBEdit5", "2024-13-01", "入职", "staInDate"}}) {
        SCOPED_TRACE(c.box);
        const QString code = c.inserting ? QStringLiteral("S2") : QStringLiteral("S1");
        if (c.inserting) {
            fillNew(code, QStringLiteral("李四"));
        } else {
            select(code);
            click("RzButton3");
        }
        expectSaveRefused(c.box, QString::fromLatin1(c.typed),
                          QString::fromUtf8(c.label) + QStringLiteral(": 日期无效,请按 yyyy-MM-dd 输入!"),
                          c.inserting ? RecordMode::Insert : RecordMode::Edit);
        // A column name cannot be bound as a parameter, so it is put into the text while the code
        // is bound. The count is 0 in both modes: the edited row still has NULL, and the inserted
        // one does not exist.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staID = ? AND %1 IS NOT NULL")
                            .arg(QString::fromLatin1(c.column)),
                        {code}),
                  0);

        // Mended, the record is saved.
        type(c.box, QStringLiteral("2030-02-28"));
        dialogs_->clear();
        dialogs_->answer(true);
        click("RzButton6");
        EXPECT_EQ(dialogs_->texts(), QStringList{AskSave});
        EXPECT_EQ(window_->mode(), RecordMode::Browse);
        EXPECT_TRUE(staffValue(code, QString::fromLatin1(c.column)).toString().startsWith(QStringLiteral("2030-02-28")));
    }
}

// Runs each test of this class on both database kinds. Without it the TEST_P bodies would be
// compiled but not run.
KX_INSTANTIATE_BOTH_KINDS(StaffFileTest);

} // namespace
} // namespace kx::test
