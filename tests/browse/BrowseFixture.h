#pragma once

// A statistics window under test on a fresh shop of either kind: the master
// data fixture (data module, scripted dialogs, the admin session), rows
// written straight into the tables, and the window driven through its
// controls and named timers.

#include "masterdata/MasterDataFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace kx::test {

template <class Window>
class BrowseWindowTest : public MasterDataTest {
protected:
    // "yyyy-MM-dd HH:mm:ss" of today on the client, which is the database's
    // clock too.
    static QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 10:00:00")); }
    static QString longAgo() { return QStringLiteral("2001-01-05 00:00:00"); }

    void exec(const char* sql, const db::Params& params = {}) { conn().execute(QString::fromUtf8(sql), params); }

    // The window goes before the connection it reads on: a grid may still
    // be reading the rest of its list on a second connection.
    void TearDown() override
    {
        window_.reset();
        MasterDataTest::TearDown();
    }

    Window& open()
    {
        window_.reset();
        window_ = std::make_unique<Window>();
        window_->show();
        settle();
        return *window_;
    }
    // Lets the window's pending 50 ms timers run now, in the order they
    // drive one another.
    void settle()
    {
        for (const char* timer : timers())
            fireTimer(*window_, timer);
    }
    virtual std::vector<const char*> timers() const = 0;

    void click(const char* name)
    {
        clickIn(*window_, name);
        settle();
    }
    void check(const char* name, bool on)
    {
        child<QAbstractButton>(*window_, name)->setChecked(on);
        settle();
    }
    widgets::DataGrid& grid(const char* name) { return *child<widgets::DataGrid>(*window_, name); }
    QStringList listed(const char* gridName, const char* field)
    {
        return gridColumn(grid(gridName), QString::fromLatin1(field));
    }
    // Makes the row whose `field` is `value` current and lets its dependants load.
    void select(const char* gridName, const char* field, const QString& value)
    {
        const int row = static_cast<int>(listed(gridName, field).indexOf(value));
        ASSERT_GE(row, 0) << value.toStdString();
        grid(gridName).setCurrentRow(row);
        settle();
    }
    // A footer's text once the list's totals are in.
    QString footerOf(const char* gridName, const char* field)
    {
        grid(gridName).waitUntilLoaded();
        return grid(gridName).footerText(QString::fromLatin1(field));
    }
    QString text(const char* box) { return child<QLineEdit>(*window_, box)->text(); }
    bool enabled(const char* name) { return child<QWidget>(*window_, name)->isEnabled(); }

    // "导出" is enabled for each user with its rights as the case says.
    struct ExportRight {
        const char* user;
        const char* rights;
        bool enabled;
    };
    void expectExportRights(std::initializer_list<ExportRight> cases)
    {
        for (const ExportRight& c : cases) {
            loginAs(QString::fromLatin1(c.user), QString::fromLatin1(c.rights), QStringLiteral("00000000"));
            open();
            EXPECT_EQ(enabled("exportButton"), c.enabled) << c.user << c.rights;
        }
    }

    std::unique_ptr<Window> window_;
};

} // namespace kx::test
