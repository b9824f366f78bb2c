#pragma once
// The Export wizard's logic without widgets: the page sequence, the target
// path shown for each export type and how it is stored back, the ZIP
// password check and the texts of the last page. The dialog drives it.
#include "offline/ExportJob.h"

#include <string>

class QXExportWizardModel {
public:
    enum Page { kWelcome = 0, kWhat = 1, kTarget = 2, kReady = 3, kPhoneApp = 4, kTransfer = 5 };

    QXExportWizardModel(QXExportJob job, std::string projectPath, bool startNow);

    QXExportJob& Job() { return m_job; }
    const QXExportJob& Job() const { return m_job; }
    bool StartNow() const { return m_startNow; }

    // Next (+1) or Back (-1) from page; -1 when there is none.
    int NextPage(int page, int direction) const;
    // Types the wizard offers (the browser cache has no counterpart here).
    static bool IsOffered(int type);

    // Where a target not chosen yet goes: the project's folder, else the
    // documents folder (the export makes it when missing); ends in '/'.
    std::string ProposedFolder() const;
    // The path the target page shows for the current type.
    std::string LoadTargetPath() const;
    // Stores the path typed for the current type. A ZIP target keeps the
    // whole file path; other file types keep the folder (the file name
    // follows from the project's name). Empty text: the error to show.
    std::string SaveTargetPath(const std::string& path, const std::string& password, const std::string& confirm);

    // The project's export file name for a type, without its folder.
    std::string ExportFileName(int type) const;
    // "Ready to Export." / "Ready to Save." and the line below it.
    std::string ReadyHeading() const;
    std::string ReadyText() const;
    bool TargetIsFolder() const { return m_job.type == QX_EXPORT_COPY || m_job.type == QX_EXPORT_CARD; }
    // The removable drive found (empty: none; the card reader is then not
    // offered) and its documents folder, the card copy's first target.
    void SetRemovableDrive(std::string drive) { m_drive = std::move(drive); }
    const std::string& RemovableDrive() const { return m_drive; }
    // The free space at the target and the bytes a copy of files needs.
    static std::string SpaceText(long long freeBytes, long long neededBytes);

private:
    QXExportJob m_job;
    std::string m_projectPath;
    bool m_startNow;
    std::string m_drive;
};
