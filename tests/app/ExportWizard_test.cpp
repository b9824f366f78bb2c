// The Export wizard: its page sequence and target rules (plain model), and
// the dialog driven page by page off screen.
#include "dialogs/CQXPrCopyWiz.h"
#include "dialogs/QXExportWizardModel.h"
#include "offline/ExportJob.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Checks how an export job turns into a walk through pages and a stored target. JobOf fills the
// type and target of a job and leaves its other fields at their defaults. The model tests hand
// such a job to the model and ask for page steps, the proposed path and the stored result. The
// dialog tests pass the same kind of job to the real wizard, move with next() and read the outcome
// through Job() after accept().
QXExportJob JobOf(int type, const std::string& target) {
    QXExportJob j;
    j.type = type;
    j.target = target;
    return j;
}

} // namespace

TEST(ExportWizardModel, PagesFollowTheType) {
    // The second argument of NextPage is the direction, 1 forward and -1 back, and -1 as the
    // result means no page follows. A folder copy walks 0, 1, 2, 3, while a device export replaces
    // page 2 with 4 and 5, so going back from 3 depends on the type.
    QXExportWizardModel folder(JobOf(QX_EXPORT_COPY, "/e"), "/p/news.qxp", true);
    EXPECT_EQ(folder.NextPage(0, 1), 1);
    EXPECT_EQ(folder.NextPage(1, 1), 2);
    EXPECT_EQ(folder.NextPage(2, 1), 3);
    EXPECT_EQ(folder.NextPage(3, 1), -1);
    EXPECT_EQ(folder.NextPage(3, -1), 2);
    QXExportWizardModel phone(JobOf(QX_EXPORT_DEVICE, ""), "/p/news.qxp", false);
    EXPECT_EQ(phone.NextPage(1, 1), 4);
    EXPECT_EQ(phone.NextPage(4, 1), 5);
    EXPECT_EQ(phone.NextPage(5, 1), 3);
    EXPECT_EQ(phone.NextPage(3, -1), 5);
    EXPECT_EQ(phone.ReadyHeading(), "Ready to Save.");
    // The browser cache is not offered: the wizard starts on a copy.
    EXPECT_FALSE(QXExportWizardModel::IsOffered(QX_EXPORT_URL_CACHE));
    EXPECT_EQ(QXExportWizardModel(JobOf(QX_EXPORT_URL_CACHE, ""), "/p/a.qxp", true).Job().type, QX_EXPORT_COPY);
}

TEST(ExportWizardModel, TargetPathPerType) {
    // stored is the job's target going in, shown the path proposed from it, typed what the user
    // leaves in the field, and kept the target afterwards.
    struct Case {
        int type;
        std::string stored, shown, typed, kept;
    };
    const Case cases[] = {
        {QX_EXPORT_COPY, "/e", "/e", "/f", "/f"},
        {QX_EXPORT_COPY, "", "/p/news", "/p/news", "/p/news"},
        // A ZIP keeps the whole file path typed.
        {QX_EXPORT_ZIP, "", "/p/news.zip", "/z/my archive.zip", "/z/my archive.zip"},
        {QX_EXPORT_ZIP, "/e", "/e/news.zip", "/e/news.zip", "/e/news.zip"},
        // Other files keep the folder; the name follows from the project.
        {QX_EXPORT_MHT, "/e", "/e/news.mht", "/g/other.mht", "/g"},
        {QX_EXPORT_CSV, "/z/a.zip", "/z/news.txt", "/z/news.txt", "/z"},
        {QX_EXPORT_SITEMAP, "", "/p/news.xml", "news.xml", ""},
    };
    // An empty result from SaveTargetPath means the path was accepted. In the CSV row the stored
    // "/z/a.zip" gives way to its folder, so "/z/news.txt" is shown and "/z" is kept; the sitemap
    // row types a bare name, which leaves an empty target.
    for (const Case& c : cases) {
        QXExportWizardModel m(JobOf(c.type, c.stored), "/p/news.qxp", true);
        EXPECT_EQ(m.LoadTargetPath(), c.shown) << c.type << " " << c.stored;
        EXPECT_EQ(m.SaveTargetPath(c.typed, "", ""), "");
        EXPECT_EQ(m.Job().target, c.kept) << c.type << " " << c.typed;
    }
    // A project never saved proposes the documents folder, not a bare name.
    setenv("XDG_DOCUMENTS_DIR", "/home/u/Docs", 1);
    EXPECT_EQ(QXExportWizardModel(JobOf(QX_EXPORT_MHT, ""), "news.qxp", true).LoadTargetPath(),
              "/home/u/Docs/news.mht");
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("XDG_DOCUMENTS_DIR");
    QXExportWizardModel zip(JobOf(QX_EXPORT_ZIP, "/e/a.zip"), "/p/news.qxp", true);
    // The last two arguments are the password and its repetition; a mismatch returns the message
    // to show.
    EXPECT_EQ(zip.SaveTargetPath("/e/a.zip", "one", "two"), "Failed to confirm the Password.");
    EXPECT_EQ(zip.SaveTargetPath("/e/a.zip", "pw", "pw"), "");
    EXPECT_EQ(zip.Job().password, "pw");
}

TEST(ExportWizard, CsvChoiceWalksToFinish) {
    CQXPrCopyWiz wizard(nullptr, nullptr, JobOf(QX_EXPORT_COPY, "/tmp/e"), "/p/news.qxp", true);
    // A QWizard has no current page until it is shown, so show() comes before the first next().
    wizard.show();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), QXExportWizardModel::kWhat);
    wizard.findChild<QRadioButton*>("ctl_1450")->setChecked(true);
    wizard.next();
    ASSERT_EQ(wizard.currentId(), QXExportWizardModel::kTarget);
    auto* path = wizard.findChild<QLineEdit*>("ctl_1358");
    EXPECT_EQ(path->text().toStdString(), "/tmp/e/news.txt");
    // A full file path is typed, yet the job ends up with just its folder, as in the model's CSV
    // row.
    path->setText("/tmp/out/news.txt");
    wizard.next();
    ASSERT_EQ(wizard.currentId(), QXExportWizardModel::kReady);
    wizard.accept();
    EXPECT_EQ(wizard.Job().type, QX_EXPORT_CSV);
    EXPECT_EQ(wizard.Job().target, "/tmp/out");
}

TEST(ExportWizard, IeCacheIsListedButNotOffered) {
    CQXPrCopyWiz wizard(nullptr, nullptr, JobOf(QX_EXPORT_ZIP, ""), "/p/news.qxp", true);
    auto* list = wizard.findChild<QComboBox*>("ctl_1454");
    ASSERT_EQ(list->count(), 4);
    // Qt's standard item model keeps an item's flags under this role, so a disabled entry still
    // counts among the four.
    const QVariant flags = list->itemData(3, Qt::UserRole - 1);
    EXPECT_FALSE(flags.toInt() & Qt::ItemIsEnabled);
}

TEST(ExportWizard, CardReaderOnlyWithARemovableDrive) {
    qxtest::TempDir card;
    CQXPrCopyWiz wizard(nullptr, nullptr, JobOf(QX_EXPORT_COPY, ""), "/p/news.qxp", true);
    auto* radio = wizard.findChild<QRadioButton*>("ctl_1453");
    // An empty path stands for no drive; the temporary folder then plays the card.
    wizard.SetRemovableDrive("");
    EXPECT_FALSE(radio->isEnabled());
    wizard.SetRemovableDrive(card.str());
    ASSERT_TRUE(radio->isEnabled());
    wizard.show();
    wizard.next();
    radio->setChecked(true);
    wizard.next();
    ASSERT_EQ(wizard.currentId(), QXExportWizardModel::kTarget);
    auto* path = wizard.findChild<QLineEdit*>("ctl_1358");
    EXPECT_EQ(path->text().toStdString(), card.str() + "/My Documents");
    auto* space = wizard.findChild<QLabel*>("ctl_1383");
    // isVisible() is true only while the window and the label's page are showing, so this needs
    // the earlier show().
    EXPECT_TRUE(space->isVisible());
    // Just the prefix is compared, because the amount depends on the disk of the machine.
    EXPECT_TRUE(space->text().startsWith("Free space: ")) << space->text().toStdString();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), QXExportWizardModel::kReady);
    wizard.accept();
    EXPECT_EQ(wizard.Job().type, QX_EXPORT_CARD);
    EXPECT_EQ(wizard.Job().target, card.str() + "/My Documents");
}
