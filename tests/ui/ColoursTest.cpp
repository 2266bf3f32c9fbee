// Boxes outside edit mode stay readable: dark text on their own colours.

#include "ui/Colours.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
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

// A panel colour reaches a check box too, whose background comes from the
// Button role, not the Window role.
TEST(Colours, CheckBoxesTakeThePanelColour)
{
    QWidget panel;
    panel.resize(200, 40);
    auto* box = new QCheckBox(QStringLiteral("显/隐图片"), &panel);
    const QColor edit(0xEF, 0xCD, 0xAB);
    setPanelColour(box, edit);
    panel.show();
    for (const bool enabled : {true, false}) {
        box->setEnabled(enabled);
        const QImage image = panel.grab().toImage();
        EXPECT_EQ(image.pixelColor(box->geometry().right() - 1, box->geometry().top() + 1), edit) << enabled;
    }
}

} // namespace
} // namespace kx::ui
