// Opening windows modally, and answering them from a test.

#include "ui/Modal.h"

#include <QDialog>
#include <QMainWindow>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kx::ui;

namespace {

TEST(OpenModal, DialogReturnsItsResult)
{
    for (const int result : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
        QDialog dialog;
        // openModal() returns only once the dialog is finished, so the answer is queued beforehand
        // and fires from the event loop that runs while the dialog is open.
        QTimer::singleShot(20, &dialog, [&] { dialog.done(result); });
        EXPECT_EQ(openModal(dialog), result);
    }
}

TEST(OpenModal, MainWindowBlocksUntilClosed)
{
    QMainWindow window;
    bool wasVisible = false;
    QTimer::singleShot(20, &window, [&] {
        // Sampled while the window is still open, because after openModal() returns it is closed
        // and hidden.
        wasVisible = window.isVisible() && window.isModal();
        window.close();
    });
    EXPECT_EQ(openModal(window), 0);
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(window.isVisible());
}

TEST(OpenModal, HandlerAnswersInsteadOfShowingAndIsRestored)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("inner"));
    QString seen;
    {
        // The handler lives only as long as this inner block; the openModal() call after the block
        // must therefore open the dialog again and needs a timer to end it.
        ScopedModalHandler handler([&](QWidget& w) {
            seen = w.objectName();
            return 42;
        });
        EXPECT_EQ(openModal(dialog), 42);
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(seen, QStringLiteral("inner"));
    QTimer::singleShot(20, &dialog, [&] { dialog.accept(); });
    EXPECT_EQ(openModal(dialog), int(QDialog::Accepted)); // the real behaviour is back
}

} // namespace
