// The Import dialog and the profile choice, driven as a user would, over a
// home folder holding Chromium, Chrome and Firefox bookmark stores.
#include "app/AppTestSupport.h"
#include "dialogs/CQXGoToDlg.h"
#include "dialogs/CQXImportDlg.h"
#include "dialogs/CQXNsUserDlg.h"
#include "dialogs/QXImport.h"
#include "support/PlacesFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QScopeGuard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using qxtest::WhenModal;

namespace {

// Expects exactly one item of that text at any depth. With none it gives null, with several the
// first, and EXPECT lets the test go on, so the caller has to check for null.
QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(found.size(), 1) << text.toStdString();
    return found.isEmpty() ? nullptr : found.first();
}

void DoubleClick(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // visualItemRect is in viewport coordinates and is empty for an item under a closed folder, so
    // the tree has to be expanded and scrolled before the middle of the item can be clicked.
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    // A view takes a double click after the press that starts it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

class ImportDialogs : public ::testing::Test {
protected:
    // home is filled from fixture, and members are set up in the order they are declared, so
    // fixture has to stay first.
    qxtest::BookmarkHome fixture;
    QString home = QString::fromStdString(fixture.str());
};

TEST_F(ImportDialogs, FavoritesTreeFoldersAndLinks)
{
    CQXImportDlg dlg;
    dlg.m_source = 1;
    dlg.m_home = home;
    bool ran = false;
    // exec blocks, so the checks are queued to run once its event loop starts. The ran flag shows
    // afterwards that they did.
    QTimer::singleShot(0, &dlg, [&] {
        ran = true;
        // A failed ASSERT leaves only this lambda, and exec would then go on waiting. The guard
        // closes the dialog in that case; once a link has been taken, m_address is filled and the
        // guard does nothing.
        const auto closeOnFailure = qScopeGuard([&] { if (dlg.isVisible() && dlg.m_address.isEmpty()) dlg.reject(); });
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Import Internet Explorer Favorites"));
        QTreeWidget* tree = dlg.Tree();
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Chromium"));
        EXPECT_FALSE(dlg.OkButton()->isEnabled());
        // A link fills the address and enables OK; a folder empties and
        // disables them again.
        QTreeWidgetItem* chromium = tree->topLevelItem(0);
        tree->expandAll();
        QTreeWidgetItem* work = chromium->child(0)->child(1);
        QTreeWidgetItem* docs = work->child(0);
        tree->setCurrentItem(docs);
        EXPECT_EQ(dlg.AddressEdit()->text(), QStringLiteral("http://docs.example/guide.html"));
        EXPECT_TRUE(dlg.OkButton()->isEnabled());
        tree->setCurrentItem(work);
        EXPECT_TRUE(dlg.AddressEdit()->text().isEmpty());
        EXPECT_FALSE(dlg.OkButton()->isEnabled());
        // OK on a folder and a double click on one leave the dialog open.
        dlg.accept();
        DoubleClick(tree, work);
        EXPECT_TRUE(dlg.isVisible());
        // A double click on a link takes it at once.
        DoubleClick(tree, docs);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(ran);
    EXPECT_EQ(dlg.m_address, QStringLiteral("http://docs.example/guide.html"));
}

TEST_F(ImportDialogs, TwoFirefoxProfilesAskFirst)
{
    // Both handlers are set before exec, which asks for the profile first. The item Second, looked
    // up by the next handler, comes from the profile "work" chosen here.
    WhenModal<CQXNsUserDlg>([](CQXNsUserDlg* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Netscape User Profile"));
        ASSERT_EQ(d->List()->count(), 2);
        EXPECT_EQ(d->List()->currentIndex(), 0);
        EXPECT_EQ(d->List()->itemText(1), QStringLiteral("work"));
        d->List()->setCurrentIndex(1);
        d->accept();
    });
    WhenModal<CQXImportDlg>([](CQXImportDlg* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Import Netscape Bookmarks"));
        QTreeWidgetItem* second = FindItem(d->Tree(), QStringLiteral("Second"));
        ASSERT_NE(second, nullptr);
        d->Tree()->setCurrentItem(second);
        d->OkButton()->click();
    });
    CQXImportDlg dlg;
    dlg.m_source = 0;
    dlg.m_home = home;
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_address, QStringLiteral("https://www.example.org/"));
}

TEST_F(ImportDialogs, CancelledProfileChoiceClosesWithoutAnAddress)
{
    WhenModal<CQXNsUserDlg>([](CQXNsUserDlg* d) { d->reject(); });
    QString address = QStringLiteral("http://kept.example/");
    // False tells the caller that nothing was chosen, and the address passed in has to keep its
    // old value.
    EXPECT_FALSE(ImportFromNetscapeBookmarks(nullptr, address, home));
    EXPECT_EQ(address, QStringLiteral("http://kept.example/"));
}

TEST(ImportDialogsEmptyHome, NoFirefoxClosesAtOnceNoFavoritesShowsAnEmptyTree)
{
    qxtest::TempDir dir;
    const QString empty = QString::fromStdString(dir.str());
    CQXImportDlg ns;
    ns.m_source = 0;
    ns.m_home = empty;
    // No handler is set to close this dialog, so exec can return only if the dialog ends by itself
    // when there is no profile. The favorites dialog below stays open with an empty tree and has
    // to be rejected by the timer.
    EXPECT_EQ(ns.exec(), QDialog::Rejected);
    CQXImportDlg ie;
    ie.m_source = 1;
    ie.m_home = empty;
    QTimer::singleShot(0, &ie, [&] {
        EXPECT_EQ(ie.Tree()->topLevelItemCount(), 0);
        ie.reject();
    });
    EXPECT_EQ(ie.exec(), QDialog::Rejected);
    EXPECT_TRUE(ie.m_address.isEmpty());
}

TEST_F(ImportDialogs, GoToMenuOffersTheImportsFoundAndLocalFiles)
{
    CQXGoToDlg dlg;
    QMenu* menu = dlg.ImportMenu();
    QStringList texts;
    QList<int> commands;
    for (QAction* a : menu->actions()) {
        texts << a->text();
        commands << a->data().toInt();
    }
    EXPECT_EQ(texts, (QStringList{"Internet Explorer Favorites", "Netscape Bookmarks", "", "Local Files..."}));
    // The separator shows up as an empty text and as 0, which toInt gives for an action without
    // data.
    EXPECT_EQ(commands, (QList<int>{55518, 55519, 0, 55520}));
    EnableImportMenuItems(*menu, home);
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    qxtest::TempDir empty;
    // Runs on the same menu again, so the function has to disable entries as well as enable them.
    // Local Files, at index 3, depends on no bookmark store and stays enabled.
    EnableImportMenuItems(*menu, QString::fromStdString(empty.str()));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    EXPECT_TRUE(menu->actions()[3]->isEnabled());
}

TEST(ImportLocalFiles, ShortcutsGiveTheirAddressOtherFilesTheirPath)
{
    qxtest::TempDir dir;
    struct Case { const char* name; const char* text; bool ok; QString address; };
    const QString page = QString::fromStdString(dir.str() + "/page.html");
    const Case cases[] = {
        {"a.url", "[InternetShortcut]\r\nURL=http://short.example/\r\n", true, "http://short.example/"},
        {"b.desktop", "[Desktop Entry]\nType=Link\nName=B\nURL=https://desk.example/\n", true, "https://desk.example/"},
        {"c.url", "[InternetShortcut]\n", false, "unchanged"},
        {"page.html", "<html><body>hi</body></html>", true, page},
    };
    for (const Case& c : cases) {
        const std::string path = dir.str() + "/" + c.name;
        qxtest::WriteFile(path, c.text);
        // Set anew for each case, so that an untouched address can be recognised: c.url has the
        // section but no URL line, gives false and keeps "unchanged". page.html is no shortcut and
        // gives its own path.
        QString address = QStringLiteral("unchanged");
        EXPECT_EQ(ImportLocalFile(QString::fromStdString(path), nullptr, address), c.ok) << c.name;
        EXPECT_EQ(address, c.address) << c.name;
    }
}

} // namespace
