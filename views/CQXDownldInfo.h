#pragma once
// The Download Info form: status line, connection rows, counters, speeds,
// the speed plot, the elapsed and remaining clocks and the speed slider,
// placed from the form's template by QXDownloadInfoLayout. Status records
// go into QXDownloadInfoState at once; the widgets show its latest state
// at most about 30 times a second.
#include "model/QXDownloadStatus.h"
#include "views/QXDownloadInfoLayout.h"
#include "views/QXDownloadInfoSkin.h"
#include "views/QXDownloadInfoState.h"

#include <QTimer>
#include <QWidget>

#include <map>

class CDigistring;
class CQXPlotCtrl;
class QLabel;
class QMenu;
class QSlider;
class QTreeWidget;
class QXViewTexts;

class CQXDownldInfo : public QWidget {
    Q_OBJECT
public:
    explicit CQXDownldInfo(QWidget* parent = nullptr);
    ~CQXDownldInfo() override;

    void SetHost(QXDownloadInfoHost* host);
    // Records of one WM_QX_DOWNLOAD_STATUS, in order.
    int OnDownloadStatus(const QXDownloadStatus* records, std::size_t count);
    void StopSelectedFile();
    void ShowSelectedFile();
    // True while the row commands may act (a download runs).
    bool CanActOnRows() const;
    void ApplySkin(const QXDownloadInfoSkin& skin);
    void ApplyLanguage(const QXViewTexts& texts);
    // With the ribbon the slider and its labels are hidden.
    void SetRibbon(bool ribbon);
    // Lays the controls out for the current size.
    void LayoutControls();
    // Shows the latest state now (the paced refresh runs this).
    void Refresh();

    QXDownloadInfoState& GetState() { return m_state; }
    QWidget* GetControl(int id) const;
    QTreeWidget* GetList() const { return m_list; }
    CQXPlotCtrl* GetPlot() const { return m_plot; }
    // The template's size for the form's font.
    QSize DesignedSize() const;
    // The least the form needs: the template with the list at its fewest rows.
    QSize MinimumFormSize() const;
    QXDownloadInfoLayout::Units GetUnits() const;

signals:
    // The form's least size changed (its font or texts did).
    void MinimumSizeChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateControls();
    void SyncMinimumSize();
    int FittingBaseX() const;
    void InsertColumns();
    void FitFirstColumn();
    void OnTick();
    void ScheduleRefresh();
    void SyncTimer();
    void SyncRows();
    void SetValue(int id, const std::string& text);
    std::string FitUrl(const std::string& url) const;
    int SelectedRow() const;

    QXDownloadInfoState m_state;
    std::map<int, QWidget*> m_controls;
    QTreeWidget* m_list = nullptr;
    QSlider* m_slider = nullptr;
    CDigistring* m_elapsed = nullptr;
    CDigistring* m_remaining = nullptr;
    CQXPlotCtrl* m_plot = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_showAction = nullptr;
    QAction* m_stopAction = nullptr;
    QTimer m_tick;
    QTimer m_refresh;
    QXDownloadInfoSkin m_skin;
    bool m_ribbon = false;
    bool m_settingSlider = false;
    bool m_plotChanged = false;
    bool m_columnsInserted = false;
    unsigned m_timerStarts = 0;
    double m_shownLower = 0, m_shownUpper = 0;
    int m_firstColumnWidth = 0;
};
