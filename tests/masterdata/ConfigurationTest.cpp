// Every record file's configuration against its form and the schema, and
// what a configuration that does not match does.

#include "MasterDataFixture.h"

#include "masterdata/CustomerFileForm1.h"
#include "masterdata/ProductFileForm1.h"
#include "masterdata/StaffFileForm1.h"
#include "masterdata/SupplierFileForm1.h"

#include <functional>
#include <memory>

namespace kx::test {
namespace {

using masterdata::FieldKind;
using masterdata::RecordWindowConfig;
using masterdata::TRecordWindow;

// Each record window carries a configuration that names boxes, columns, masks and checks, and
// configurationProblems compares it with the window's form and the database schema. One test opens
// all four windows and expects no problems; the other damages a copy of the staff configuration in
// one place at a time and expects a single problem naming the damaged part. The table below pairs
// a name for failure messages with a function that builds the window, so windows are created only
// while a test runs.
struct File {
    const char* name;
    std::function<std::unique_ptr<TRecordWindow>()> open;
};

const File Files[] = {
    {"staff", [] { return std::make_unique<TStaffFileForm1>(); }},
    {"customer", [] { return std::make_unique<TCustomerFileForm1>(); }},
    {"product", [] { return std::make_unique<TProductFileForm1>(); }},
    {"supplier", [] { return std::make_unique<TSupplierFileForm1>(); }},
};

class ConfigurationTest : public MasterDataTest {};

TEST_P(ConfigurationTest, EveryFileMatchesItsFormAndTheSchema)
{
    for (const File& file : Files) {
        SCOPED_TRACE(file.name);
        std::unique_ptr<TRecordWindow> window;
        // The fatal form stops the test here, because a window that failed to open would leave a
        // null pointer for the next line.
        ASSERT_NO_THROW(window = file.open());
        EXPECT_EQ(masterdata::configurationProblems(window->config(), *window), QStringList());
    }
}

TEST_P(ConfigurationTest, MismatchesAreNamed)
{
    const std::unique_ptr<TRecordWindow> window = std::make_unique<TStaffFileForm1>();
    struct Case {
        const char* name;
        std::function<void(RecordWindowConfig&)> spoil;
        const char* named; // a word the problem names
    };
    // Each case breaks one setting. The first field sits in the line edit DBEdit2, for example, so
    // calling it a Choice must produce a problem that names DBEdit2.
    const Case cases[] = {
        {"box missing", [](RecordWindowConfig& c) { c.fields[0].box = QStringLiteral("DBEdit99"); }, "DBEdit99"},
        {"money on a drop-down",
         [](RecordWindowConfig& c) {
             c.fields[2].kind = FieldKind::Money; // staSex sits in DBComboBox1
         },
         "DBComboBox1"},
        {"choice on a line edit", [](RecordWindowConfig& c) { c.fields[0].kind = FieldKind::Choice; }, "DBEdit2"},
        {"unknown column", [](RecordWindowConfig& c) { c.fields[3].column = QStringLiteral("staNoSuch"); }, "staNoSuch"},
        {"mask missing", [](RecordWindowConfig& c) { c.fields.last().mask = QStringLiteral("RzEdit99"); }, "RzEdit99"},
        {"required without box", [](RecordWindowConfig& c) { c.requiredOrder << QStringLiteral("staQQ2"); }, "staQQ2"},
        {"reference", [](RecordWindowConfig& c) { c.referenceChecks[0].column = QStringLiteral("nope"); }, "nope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spoiling a fresh copy keeps the cases apart; changes made to a shared one would add up
        // and raise the count.
        RecordWindowConfig config = window->config();
        c.spoil(config);
        const QStringList problems = masterdata::configurationProblems(config, *window);
        // Exactly one problem means the damage is found and sets off no further reports. The check
        // is fatal because the next line reads the first entry.
        ASSERT_EQ(problems.size(), 1) << problems.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(problems[0].contains(QString::fromLatin1(c.named))) << problems[0].toStdString();
    }
}

KX_INSTANTIATE_BOTH_KINDS(ConfigurationTest);

} // namespace
} // namespace kx::test
