/*
 * Lets the user pick one theme or leave none chosen, switch the ribbon and reset the layout. A
 * button's index in kButtons is its id in the button group, its place in m_themes and the number
 * exchanged with ThemeButtonOf and ThemeChoiceOf. Store does more than fill the form: it also
 * applies the theme through a service, while "Reset Layout" acts as soon as it is clicked.
 */
#include "dialogs/CQXOptPage5_New.h"

#include "dialogs/QXDialogControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CQXOptPage5_New::CQXOptPage5_New(const QXOptionsServices* services, QWidget* parent)
    : CQXOptPage(263, services, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Choose Theme"), this);
    group->setObjectName(QStringLiteral("ctl_1380"));
    auto* gl = new QVBoxLayout(group);
    // The order matters, because the index and not the control number selects the theme. Moving an
    // entry would attach its label to another theme.
    static constexpr std::pair<int, const char*> kButtons[kThemeButtonCount] = {
        {1030, "Office 2007 Blue"}, {1031, "Office 2007 Black"}, {1032, "Office 2007 Silver"},
        {1033, "Office 2007 Aqua"}, {1034, "Office XP"},         {1035, "Office 2003"},
        {1036, "Visual Studio 2005"}, {1476, "Windows 7"}};
    // Unchecking every button must stay possible (a stored theme 0).
    auto* buttons = new QButtonGroup(this);
    buttons->setExclusive(false);
    for (int i = 0; i < kThemeButtonCount; ++i) {
        QRadioButton* r = QXRadio(group, kButtons[i].first, tr(kButtons[i].second));
        r->setAutoExclusive(false);
        buttons->addButton(r, i);
        m_themes[static_cast<std::size_t>(i)] = r;
        gl->addWidget(r);
    }
    // With exclusive mode off, this handler keeps the choice single. It also checks the clicked
    // button again if the click had just unchecked it, so a user cannot get back to no theme by
    // clicking. The setChecked calls do not send idClicked, so it does not call itself.
    connect(buttons, &QButtonGroup::idClicked, this, [this](int id) {
        for (int i = 0; i < kThemeButtonCount; ++i)
            m_themes[static_cast<std::size_t>(i)]->setChecked(i == id);
    });
    auto* line = new QFrame(group);
    line->setObjectName(QStringLiteral("ctl_1385"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    gl->addWidget(line);
    m_ribbon = QXCheck(group, 1130, tr("Use Ribbon interface"));
    gl->addWidget(m_ribbon);
    auto* row = new QHBoxLayout;
    m_reset = QXButton(group, 1463, tr("Reset Layout"));
    row->addWidget(m_reset);
    row->addStretch();
    gl->addLayout(row);
    col->addWidget(group);
    col->addStretch();
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (Services().resetWorkspaceState)
            Services().resetWorkspaceState();
    });
}

void CQXOptPage5_New::Load(const QXOptionsForm& f)
{
    // A result that matches no index, such as -1, unchecks every button.
    const int button = ThemeButtonOf(f.v.SkinType, f.v.SkinStyle);
    for (int i = 0; i < kThemeButtonCount; ++i)
        m_themes[static_cast<std::size_t>(i)]->setChecked(i == button);
    if (f.v.SkinType != 0)
        m_ribbon->setChecked(f.v.UseRibbonUI);
}

std::pair<int, int> CQXOptPage5_New::GetThemeChoice() const
{
    for (int i = 0; i < kThemeButtonCount; ++i)
        if (m_themes[static_cast<std::size_t>(i)]->isChecked())
            return ThemeChoiceOf(i);
    // Reached when no button is checked; -1 asks for the choice that stands for no theme.
    return ThemeChoiceOf(-1);
}

bool CQXOptPage5_New::Store(QXOptionsForm& f)
{
    const auto [type, style] = GetThemeChoice();
    const int ribbon = m_ribbon->isChecked() ? 1 : 0;
    // The theme is applied before the form is written, and both get the same three values. Without
    // the service only the form changes.
    if (Services().applyVisualTheme)
        Services().applyVisualTheme(type, style, ribbon);
    f.v.SkinType = type;
    f.v.SkinStyle = style;
    f.v.UseRibbonUI = ribbon;
    return true;
}
