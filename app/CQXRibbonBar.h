#pragma once
// The ribbon bar: application button and menu, quick access toolbar, tab
// row with its buttons, and one page of panels per category, all built from
// a QXRibbonLayout. Its elements carry no logic: each shows the state of
// the frame's action for its command and triggers that action, so a ribbon
// element runs the menu command's handler and follows its update rule.
#include "app/QXRibbonLayout.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QAbstractButton;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QStackedWidget;
class QTabBar;
class QToolButton;

class CQXRibbonBar : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::function<QAction*(int)> action;          // the command's action
        std::function<QString(int)> text;             // string id -> text
        std::function<QList<QAction*>()> recent;      // the recent-projects entries
        std::function<void(int)> menuAboutToShow;     // a menu of the ribbon opens
        std::function<void(int)> commandRun;          // an element ran its command
    };

    CQXRibbonBar(const QXRibbonLayout& layout, Services services, QWidget* parent = nullptr);
    ~CQXRibbonBar() override;

    // Builds (or rebuilds, with the texts of the moment) every element.
    void Build();

    const QXRibbonLayout& Layout() const { return m_layout; }
    // The first element widget of a command in the categories, the tab row
    // or the application button; null when the ribbon has none.
    QWidget* Element(int command) const;
    // Every element widget of a command.
    QList<QWidget*> Elements(int command) const;
    QLineEdit* Edit(int command) const;
    QSlider* Slider(int command) const;
    QAbstractButton* Button(int command) const;
    QMenu* Menu(int id) const;
    QMenu* ApplicationMenu() const { return m_appMenu; }
    QList<QToolButton*> QuickAccessButtons() const { return m_quickAccess; }
    QTabBar* Tabs() const { return m_tabs; }
    void SetCurrentCategory(int index);
    int CurrentCategory() const;

    // Text of every element of a command (button captions; 32916 switches).
    void SetElementText(int command, const QString& text);
    QString ElementText(int command) const;

    // Minimised: only the tab row shows.
    void SetMinimized(bool minimized);
    bool IsMinimized() const { return m_minimized; }
    // Panels shown as one button (narrow window), per category.
    std::vector<bool> CollapsedPanels(int category) const;

    // Opens a menu below its element (the application button, the tab row's
    // buttons); false when there is none.
    bool PopupMenu(int command);

    // Key tips: Alt pressed and released alone shows level 0 (application
    // button, quick access, categories, tab row); a category's tip shows
    // level 1, its elements (a collapsed panel by the panel's keys). Typing
    // a tip runs its element; Escape goes back a level; any other key, a
    // click or leaving the window hides them.
    void ShowKeyTips(int level);
    void HideKeyTips();
    int KeyTipLevel() const { return m_tipLevel; }
    // The tip shown over a widget (a category: the tab bar and its index).
    QString KeyTipOf(const QWidget* widget, int tab = -1) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct PanelWidgets {
        QFrame* frame = nullptr;
        QWidget* body = nullptr;
        QLabel* caption = nullptr;
        QToolButton* collapsed = nullptr;
        QFrame* popup = nullptr;
        bool isCollapsed = false;
    };

    void Clear();
    QString Text(int id) const;
    QIcon Picture(int strip, int index) const;
    // A resource path or a theme name, read once (an SVG is parsed when it is named).
    QIcon NamedPicture(const QString& name) const;
    QMenu* BuildMenu(int id);
    void BuildTopRow(QWidget* row);
    void BuildTabRow(QWidget* row);
    QWidget* BuildCategory(const QXRibbonCategory& category, std::vector<PanelWidgets>& panels);
    QWidget* BuildPanelBody(const QXRibbonCategory& category, const QXRibbonPanel& panel);
    QWidget* BuildElement(const QXRibbonElement& e, int smallStrip, int largeStrip, QWidget* parent);
    QWidget* BuildEdit(const QXRibbonElement& e, QWidget* parent);
    QWidget* BuildSlider(const QXRibbonElement& e, QWidget* parent);
    void FillApplicationMenu();
    void Bind(QAbstractButton* button, int command, bool runOnClick = true);
    void BindEnabled(QWidget* widget, int command);
    void Register(int command, QWidget* widget);
    void Run(int command);
    // Hides the drop-down of a collapsed panel once one of its commands runs.
    void ClosePanelPopups();
    void SetCollapsed(PanelWidgets& panel, bool collapsed);
    void FitPanels();

    struct KeyTip {
        QWidget* target = nullptr;
        int tab = -1;
        std::function<void()> act;
        QString tip;
        QLabel* badge = nullptr;
    };
    void AddElementTips(int category, std::vector<KeyTip>& tips, std::vector<std::string>& texts,
                        std::vector<std::string>& keys);
    bool KeyTipKey(int key, const QString& text);
    bool WatchKeys(QObject* watched, QEvent* event);

    QXRibbonLayout m_layout;
    mutable std::map<QString, QIcon> m_pictures; // NamedPicture's
    Services m_services;
    QWidget* m_content = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QToolButton* m_appButton = nullptr;
    QMenu* m_appMenu = nullptr;
    QList<QToolButton*> m_quickAccess;
    std::map<int, QMenu*> m_menus;
    std::multimap<int, QWidget*> m_elements;
    std::map<int, QString> m_texts;
    std::vector<std::vector<PanelWidgets>> m_panels;
    bool m_minimized = false;
    bool m_filling = false;
    std::vector<KeyTip> m_keyTips;
    int m_tipLevel = -1;
    QString m_tipTyped;
    bool m_altAlone = false;
};
