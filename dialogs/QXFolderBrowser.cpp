/*
 * Asks for an existing folder through Qt's dialog; after Cancel the result is empty and the
 * caller's folder string keeps its value.
 */
#include "dialogs/QXFolderBrowser.h"

#include <QDir>
#include <QFileDialog>

bool QXFolderBrowser::BrowseForFolder(QWidget* owner, const std::string& startFolder, std::string& folder) {
    const QString start = startFolder.empty() ? QDir::currentPath() : QString::fromStdString(startFolder);
    const QString chosen = QFileDialog::getExistingDirectory(owner, QString(), start,
                                                             QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return false;
    folder = chosen.toStdString();
    return true;
}
