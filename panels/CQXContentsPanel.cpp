#include "panels/CQXContentsPanel.h"

#include "model/QXMessages.h"
#include "panels/CQXTree.h"
#include "panels/CQXTreeThread.h"
#include "panels/QXContentsTreeModel.h"
#include "platform/AppServices.h"

#include <QPointer>

namespace {

// The 47 pictures of the tree, by image number.
std::vector<QIcon> MakeTreeIcons()
{
    auto theme = [](const char* name) { return QIcon::fromTheme(QString::fromLatin1(name)); };
    const QIcon page = theme("text-html");
    const QIcon file = theme("text-x-generic");
    const QIcon error = theme("dialog-error");
    const QIcon queued = theme("go-down");
    const QIcon filtered = theme("action-unavailable");
    const QIcon image = theme("image-x-generic");
    const QIcon audio = theme("audio-x-generic");
    const QIcon video = theme("video-x-generic");
    const QIcon script = theme("text-x-script");
    const QIcon archive = theme("package-x-generic");
    const QIcon waiting = theme("content-loading");
    std::vector<QIcon> icons(47, file);
    icons[0] = icons[1] = theme("folder-remote");
    for (int i = 2; i <= 9; ++i)
        icons[i] = page;
    icons[10] = waiting;
    icons[11] = error;
    icons[12] = queued;
    icons[13] = file;
    icons[15] = waiting;
    icons[16] = error;
    icons[17] = queued;
    const QIcon groups[] = {image, audio, video, script, archive};
    for (int g = 0; g < 5; ++g) {
        icons[18 + 4 * g] = groups[g];
        icons[19 + 4 * g] = waiting;
        icons[20 + 4 * g] = error;
        icons[21 + 4 * g] = queued;
    }
    for (int i = 38; i <= 44; ++i)
        icons[i] = filtered;
    icons[45] = theme("folder");
    icons[46] = theme("folder-open");
    return icons;
}

} // namespace

CQXContentsPanel::CQXContentsPanel(QWidget* parent)
    : CQXPane(kId, tr("Contents"), parent),
      m_view(new CQXTree(this)),
      m_model(new QXContentsTreeModel(this))
{
    m_view->setObjectName(QStringLiteral("contents_tree"));
    m_view->SetTreeModel(m_model);
    m_model->SetIcons(MakeTreeIcons());
    connect(m_model, &QXContentsTreeModel::RowUpdated, this, &CQXContentsPanel::OnRowUpdated);
    connect(m_model, &QXContentsTreeModel::ExpandRequested, this, &CQXContentsPanel::OnExpand);
    connect(m_model, &QXContentsTreeModel::SelectRequested, this, [this](const QModelIndex& at) {
        m_view->Selection().SelectOnly(m_model->NodeOfIndex(at));
        m_view->scrollTo(at);
    });
    // A fill shows the top open.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_view->expand(m_model->index(0, 0));
    });
    setWidget(m_view);
}

CQXContentsPanel::~CQXContentsPanel() { ShutdownTree(); }

void CQXContentsPanel::ShutdownTree()
{
    m_thread.reset();
}

bool CQXContentsPanel::EnsureThread()
{
    if (m_thread)
        return true;
    CQXDoc* doc = GetCurrentDoc();
    if (!doc)
        return false;
    // The thread hands each change to the UI thread as a queued call; calls
    // still queued when the model is gone are dropped with it.
    QPointer<QXContentsTreeModel> model = m_model;
    m_thread = std::make_unique<CQXTreeThread>(*doc, [model](QXTreeChange&& change) {
        QMetaObject::invokeMethod(
            model.data(), [model, c = std::move(change)]() mutable {
                if (model)
                    model->Apply(std::move(c));
            },
            Qt::QueuedConnection);
    });
    CQXTreeThread* thread = m_thread.get();
    m_model->SetChildrenRequest([thread](std::uint64_t id) {
        thread->Post(CQXTreeThread::Request::Children, id);
    });
    m_thread->Start();
    return true;
}

int CQXContentsPanel::OnTreeMessage(unsigned msg, std::uintptr_t wParam, const std::uint64_t* nodeId)
{
    using R = CQXTreeThread::Request;
    switch (msg) {
    case WM_QX_TREE_REBUILD:
    case WM_QX_TREE_CLEAR:
        m_treeUpdates = true;
        if (!EnsureThread())
            return 0;
        m_thread->Post(msg == WM_QX_TREE_REBUILD ? R::Rebuild : R::Clear);
        return 1;
    case WM_QX_TREE_SUSPEND:
        m_treeUpdates = wParam == 0;
        if (m_thread)
            m_thread->SetEnabled(m_treeUpdates);
        return 1;
    case WM_QX_TREE_INSERT:
    case WM_QX_TREE_DELETE:
    case WM_QX_TREE_SELECT:
        if (!nodeId || !m_thread || (msg != WM_QX_TREE_SELECT && !m_treeUpdates))
            return 0;
        m_thread->Post(msg == WM_QX_TREE_INSERT   ? R::Insert
                       : msg == WM_QX_TREE_DELETE ? R::Delete
                                                  : R::Select,
                       *nodeId, static_cast<int>(wParam));
        return 1;
    default:
        return 0;
    }
}

void CQXContentsPanel::OnRowUpdated(const QModelIndex& index, int mode)
{
    if (mode == 1)
        m_view->expand(index);
    else if (mode == 2)
        m_view->collapse(index);
}

void CQXContentsPanel::OnExpand(int mode)
{
    const QModelIndex top = m_model->index(0, 0);
    if (!top.isValid())
        return;
    if (mode == 0) {
        // Only what is loaded: opening a million folders at once is no use.
        if (m_view->currentIndex().isValid())
            m_view->expandAll();
    } else if (mode == 1) {
        m_view->collapseAll();
        m_view->Selection().SelectOnly(m_model->NodeOfIndex(top));
        m_view->scrollTo(top);
    } else if (mode == 2) {
        m_view->Selection().SelectOnly(m_model->NodeOfIndex(top));
        m_view->scrollTo(top);
    }
}
