// Boxes outside edit mode stay readable: dark text on their own colours.

#include "ui/Colours.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace kx::ui {
namespace {

TEST(Colours, DisabledBoxesKeepDarkTextOnTheirColour)
{
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    auto* plain = new QLineEdit(QStringLiteral("张三"));
    auto* required = new QLineEdit(QStringLiteral("S001"));
    layout->addWidget(plain);
    layout->addWidget(required);
    setReadableWhenDisabled(&panel);
    setBoxColour(required, requiredColour());
    panel.setEnabled(false);

    for (QLineEdit* box : {plain, required}) {
        const QPalette& p = box->palette();
        EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Active, QPalette::Text));
        EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Base), p.color(QPalette::Active, QPalette::Base));
    }
    EXPECT_EQ(required->palette().color(QPalette::Disabled, QPalette::Base), requiredColour());
    EXPECT_FALSE(required->isEnabled()) << "readable, still not editable";
}

} // namespace
} // namespace kx::ui
