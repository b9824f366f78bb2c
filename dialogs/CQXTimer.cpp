/*
 * Shows a time in three edit fields and an AM/PM box, while m_logic holds the value and decides
 * what typing and stepping do to it. ShowLogic() writes the logic's state to the widgets after the
 * time or the format is set. m_showing marks such writes, so the AM/PM handler does not take them
 * for a choice by the user. eventFilter() notes which part last had the focus, and OnStep() steps
 * that part.
 */
#include "dialogs/CQXTimer.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

CQXTimer::CQXTimer(QWidget* parent)
    : QFrame(parent), m_localeTwelve(LocaleIsTwelveHour())
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    const char* names[3] = {"hour", "minute", "second"};
    for (int f = 0; f < 3; ++f) {
        m_edit[f] = new QLineEdit(this);
        m_edit[f]->setObjectName(QString::fromLatin1(names[f]));
        m_edit[f]->setMaxLength(2);
        m_edit[f]->setAlignment(Qt::AlignRight);
        m_edit[f]->setFrame(false);
        m_edit[f]->setMaximumWidth(m_edit[f]->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 6);
        m_edit[f]->installEventFilter(this);
        row->addWidget(m_edit[f]);
        if (f < 2) row->addWidget(new QLabel(QStringLiteral(":"), this));
        // textEdited comes only from the user's typing, so writing a corrected text back with
        // setText() does not run this handler again. The old text is fetched before OnTyped(),
        // which may change it.
        connect(m_edit[f], &QLineEdit::textEdited, this, [this, f](const QString& text) {
            const std::string before = m_logic.Text(QXTimeEntry::Field(f));
            const std::string shown = m_logic.OnTyped(QXTimeEntry::Field(f), text.toStdString(), before);
            if (shown != text.toStdString()) m_edit[f]->setText(QString::fromStdString(shown));
        });
    }
    m_ampm = new QComboBox(this);
    m_ampm->setObjectName(QStringLiteral("ampm"));
    m_ampm->addItems({tr("AM"), tr("PM")});
    m_ampm->installEventFilter(this);
    connect(m_ampm, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_showing) m_logic.SetPm(i == 1);
    });
    row->addWidget(m_ampm);
    row->addStretch(1);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(0);
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        // Without focus of their own, the arrows leave it in the field being stepped. Auto-repeat
        // makes a held button emit clicked repeatedly, one step each time.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        buttons->addWidget(b);
    }
    m_up->setObjectName(QStringLiteral("stepUp"));
    m_down->setObjectName(QStringLiteral("stepDown"));
    connect(m_up, &QToolButton::clicked, this, [this] { OnStep(true); });
    connect(m_down, &QToolButton::clicked, this, [this] { OnStep(false); });
    row->addLayout(buttons);
    // Comes last because it ends in ShowLogic(), which needs the edits and the AM/PM box to exist.
    SetLocaleFormat(true);
}

bool CQXTimer::LocaleIsTwelveHour()
{
    const QString f = QLocale::system().timeFormat(QLocale::ShortFormat);
    // Qt writes the AM/PM marker as AP or ap, so "h:mm AP" counts as 12-hour and "HH:mm" does not.
    return f.contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

bool CQXTimer::SetTime(int hour, int minute, int second)
{
    m_logic.SetTime(hour, minute, second);
    ShowLogic();
    return true;
}

bool CQXTimer::GetTime(int& hour, int& minute, int& second)
{
    return m_logic.GetTime(hour, minute, second);
}

void CQXTimer::SetLocaleFormat(bool useLocale)
{
    // Both conditions must hold: false gives the 24-hour form even in a 12-hour locale. The redraw
    // then shows or hides the AM/PM box.
    m_logic.SetTwelveHour(useLocale && m_localeTwelve);
    ShowLogic();
}

void CQXTimer::ShowLogic()
{
    m_showing = true;
    for (int f = 0; f < 3; ++f) m_edit[f]->setText(QString::fromStdString(m_logic.Text(QXTimeEntry::Field(f))));
    m_ampm->setCurrentIndex(m_logic.IsPm() ? 1 : 0);
    m_ampm->setVisible(m_logic.IsTwelveHour());
    m_showing = false;
}

void CQXTimer::OnStep(bool up)
{
    // kAmPm is also the value before any field has had the focus. In the 24-hour form there is
    // nothing to step then, so the click does nothing.
    if (m_lastField == QXTimeEntry::kAmPm && !m_logic.IsTwelveHour()) return;
    m_logic.Step(QXTimeEntry::Field(m_lastField), up);
    m_showing = true;
    if (m_lastField == QXTimeEntry::kAmPm) {
        m_ampm->setCurrentIndex(m_logic.IsPm() ? 1 : 0);
        m_ampm->setFocus();
    } else {
        m_edit[m_lastField]->setText(QString::fromStdString(m_logic.Text(QXTimeEntry::Field(m_lastField))));
    }
    m_showing = false;
}

bool CQXTimer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // The filter is installed on the three edits and the AM/PM box only, so what is not an
        // edit must be that box.
        m_lastField = QXTimeEntry::kAmPm;
        for (int f = 0; f < 3; ++f)
            if (watched == m_edit[f]) m_lastField = f;
    }
    return QFrame::eventFilter(watched, event);
}
