/*
 * Decides the export wizard's page order and translates between the job's stored target and the
 * path shown to the user. LoadTargetPath builds the shown path from the job, the project path and
 * the drive without changing the job; SaveTargetPath checks the input and writes it back. The
 * job's type steers nearly all of this, so set it before calling either.
 */
#include "dialogs/QXExportWizardModel.h"

#include "platform/AppServices.h"
#include "platform/RemovableDrives.h"

#include <cstdio>

QXExportWizardModel::QXExportWizardModel(QXExportJob job, std::string projectPath, bool startNow)
    : m_job(std::move(job)), m_projectPath(std::move(projectPath)), m_startNow(startNow) {
    if (!IsOffered(m_job.type)) m_job.type = QX_EXPORT_COPY;
}

bool QXExportWizardModel::IsOffered(int type) {
    // A range test: it relies on QX_EXPORT_CARD being the lowest and QX_EXPORT_DEVICE the highest
    // offered value.
    return type >= QX_EXPORT_CARD && type <= QX_EXPORT_DEVICE && type != QX_EXPORT_URL_CACHE;
}

int QXExportWizardModel::NextPage(int page, int direction) const {
    // The type is read on each call, so changing it on the kWhat page redirects the next step. A
    // device goes kWhat, kPhoneApp, kTransfer, kReady; other types go kWhat, kTarget, kReady.
    const bool device = m_job.type == QX_EXPORT_DEVICE;
    switch (page) {
    case kWelcome: return direction > 0 ? kWhat : -1;
    case kWhat: return direction > 0 ? (device ? kPhoneApp : kTarget) : kWelcome;
    case kTarget: return direction > 0 ? kReady : kWhat;
    case kReady: return direction > 0 ? -1 : (device ? kTransfer : kTarget);
    case kPhoneApp: return direction > 0 ? kTransfer : kWhat;
    case kTransfer: return direction > 0 ? kReady : kPhoneApp;
    default: return -1;
    }
}

std::string QXExportWizardModel::ExportFileName(int type) const {
    const size_t slash = m_projectPath.rfind('/');
    std::string name = slash == std::string::npos ? m_projectPath : m_projectPath.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // Only the last extension goes: site.v2.prj becomes site.v2.
    if (dot != std::string::npos) name.resize(dot);
    switch (type) {
    case QX_EXPORT_ZIP: return name + ".zip";
    case QX_EXPORT_MHT: return name + ".mht";
    case QX_EXPORT_CHM: return name + ".chm";
    case QX_EXPORT_CSV: return name + ".txt";
    case QX_EXPORT_SITEMAP: return name + ".xml";
    default: return name;
    }
}

std::string QXExportWizardModel::ProposedFolder() const {
    const size_t slash = m_projectPath.rfind('/');
    // Only an absolute project path gives a folder; /site.prj gives "/", while a relative or empty
    // path falls back to the documents folder.
    if (!m_projectPath.empty() && m_projectPath[0] == '/' && slash != std::string::npos)
        return m_projectPath.substr(0, slash + 1);
    return GetDocumentsFolder();
}

std::string QXExportWizardModel::LoadTargetPath() const {
    const std::string& t = m_job.target;
    switch (m_job.type) {
    // A folder named after the project, beside its file.
    case QX_EXPORT_COPY: return t.empty() ? ProposedFolder() + ExportFileName(QX_EXPORT_COPY) : t;
    case QX_EXPORT_CARD: return t.empty() && !m_drive.empty() ? GetCardDocumentsFolder(m_drive) : t;
    case QX_EXPORT_ZIP:
        if (t.empty()) return ProposedFolder() + ExportFileName(QX_EXPORT_ZIP);
        // A folder chosen for another type: the archive goes into it.
        if (t.size() < 4 || t.compare(t.size() - 4, 4, ".zip") != 0) {
            // A stored /out becomes /out/site.zip for a project named site; t isn't empty here, so
            // back() is valid.
            return t + (t.back() == '/' ? "" : "/") + ExportFileName(QX_EXPORT_ZIP);
        }
        return t;
    default: {
        // Other file types store just a folder. After a ZIP export to /out/old.zip, an MHT export
        // of site shows /out/site.mht.
        std::string folder = t.empty() ? ProposedFolder() : t;
        // The folder of a ZIP archive chosen before.
        if (folder.size() >= 4 && folder.compare(folder.size() - 4, 4, ".zip") == 0)
            folder = folder.substr(0, folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/'));
        // An empty folder gets no slash, which would turn a bare file name into one at the root.
        if (!folder.empty() && folder.back() != '/') folder += '/';
        return folder + ExportFileName(m_job.type);
    }
    }
}

std::string QXExportWizardModel::SaveTargetPath(const std::string& path, const std::string& password,
                                                const std::string& confirm) {
    // Both checks come before the first write, so a returned error leaves the job as it was.
    if (m_job.type == QX_EXPORT_ZIP && password != confirm) return "Failed to confirm the Password.";
    if (path.empty() && m_job.type != QX_EXPORT_DEVICE) return "Please enter where to export the project.";
    if (TargetIsFolder() || m_job.type == QX_EXPORT_ZIP) {
        m_job.target = path;
    } else {
        const size_t slash = path.rfind('/');
        // /out/site.mht is stored as /out and /site.mht as "/"; a path without a slash leaves the
        // old target.
        if (slash != std::string::npos) m_job.target = path.substr(0, slash == 0 ? 1 : slash);
    }
    // Switching away from ZIP drops a password stored earlier.
    m_job.password = m_job.type == QX_EXPORT_ZIP ? password : std::string();
    return {};
}

std::string QXExportWizardModel::ReadyHeading() const {
    return m_startNow ? "Ready to Export." : "Ready to Save.";
}

std::string QXExportWizardModel::ReadyText() const {
    return m_startNow ? "Please press 'Finish' button to start the project export."
                      : "Please press 'Finish' button to save the project export parameters.";
}

std::string QXExportWizardModel::SpaceText(long long freeBytes, long long neededBytes) {
    char buf[160];
    const double mb = 1024.0 * 1024.0;
    // A negative free size means it is unknown, so only the need is shown. Equal sizes count as
    // enough.
    if (freeBytes < 0)
        std::snprintf(buf, sizeof buf, "Required space: %.1f MB", neededBytes / mb);
    else
        std::snprintf(buf, sizeof buf, "Free space: %.1f MB    Required space: %.1f MB%s", freeBytes / mb,
                      neededBytes / mb, freeBytes < neededBytes ? "  (not enough space)" : "");
    return buf;
}
