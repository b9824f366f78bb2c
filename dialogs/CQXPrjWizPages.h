/*
 * Declares one page class per step, with the typed and the imported address sharing a class. The
 * pages do not know each other: what one stores in the common QXPrjWizModel, another reads in its
 * Load. The control pointers are set in the constructors, and the widgets belong to the page
 * through Qt's parent and child ownership, so no class needs a destructor.
 */
#pragma once
// The website road's pages of the new-project wizard (pages 0 to 10).
#include "dialogs/CQXPrjWizPage.h"

#include <array>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class CQXPrjWizWelcome : public CQXPrjWizPage {
public:
    CQXPrjWizWelcome(QXPrjWizModel& m, QWidget* parent);
};

class CQXPrjWizKind : public CQXPrjWizPage {
public:
    // With videoPages false, both video choices are disabled and Load falls back to Website.
    CQXPrjWizKind(QXPrjWizModel& m, QWidget* parent, bool videoPages);
    void Load() override;
    void Store() override;
private:
    QRadioButton* m_kind[3];
};

class CQXPrjWizTitle : public CQXPrjWizPage {
public:
    CQXPrjWizTitle(QXPrjWizModel& m, QWidget* parent);
    void Load() override;
    void Store() override;
private:
    QLineEdit* m_title;
};

class CQXPrjWizUrlMethod : public CQXPrjWizPage {
public:
    CQXPrjWizUrlMethod(QXPrjWizModel& m, QWidget* parent);
    void Load() override;
    void Store() override;
private:
    QRadioButton* m_method[3];
};

// Pages 4 (typed address) and 5 (imported address).
class CQXPrjWizAddress : public CQXPrjWizPage {
public:
    // The import flag fixes the page's index, captions and controls for its whole life.
    CQXPrjWizAddress(QXPrjWizModel& m, QWidget* parent, bool import);
    void Load() override;
    void Store() override;
    int Buttons() const override;
private:
    void OnImport();
    QLineEdit* m_url;
    // Stays null on the typed page, which has no source buttons; check before use.
    QRadioButton* m_source[3] = {};
};

class CQXPrjWizLogin : public CQXPrjWizPage {
public:
    CQXPrjWizLogin(QXPrjWizModel& m, QWidget* parent);
    void Load() override;
    void Store() override;
private:
    QLineEdit* m_user;
    QLineEdit* m_password;
};

class CQXPrjWizFolder : public CQXPrjWizPage {
public:
    CQXPrjWizFolder(QXPrjWizModel& m, QWidget* parent);
    void Load() override;
    void Store() override;
private:
    QLineEdit* m_folder;
    // True until the first Load, which proposes a folder even when one is already set.
    bool m_firstShow = true;
};

class CQXPrjWizOptions : public CQXPrjWizPage {
public:
    CQXPrjWizOptions(QXPrjWizModel& m, QWidget* parent);
    void Load() override;
    void Store() override;
private:
    QRadioButton* m_default;
    QRadioButton* m_custom;
};

class CQXPrjWizCustom : public CQXPrjWizPage {
public:
    CQXPrjWizCustom(QXPrjWizModel& m, QWidget* parent);
    void Load() override;
    void Store() override;
private:
    void OnAdvanced();
    QRadioButton* m_startServer;
    QRadioButton* m_allServers;
    QRadioButton* m_belowStart;
    QRadioButton* m_allDirs;
    // The order must match QXSettingsForm::kBoxBits, as boxes and bits are paired by index.
    std::array<QCheckBox*, 7> m_types{};
    QSpinBox* m_connections;
};

class CQXPrjWizFinish : public CQXPrjWizPage {
public:
    CQXPrjWizFinish(QXPrjWizModel& m, QWidget* parent);
    void Load() override;
    void Store() override;
private:
    QCheckBox* m_start;
    QCheckBox* m_hide;
};
