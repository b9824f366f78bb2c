#pragma once
// Private frame messages of the project model and the download engine.
// Each goes through the frame channel (platform/FrameChannel.h); the comment
// says whether it is sent (the caller waits) or posted, and what wParam and
// lParam carry.

// send; 0, 0: clear the contents tree control and fill it again
constexpr unsigned WM_QX_TREE_REBUILD = 0x80FF;
// post; wParam 1 before the node tree is destroyed, 0 once a root exists again
constexpr unsigned WM_QX_TREE_SUSPEND = 0x8100;
// send; 0, 0: delete all tree items
constexpr unsigned WM_QX_TREE_CLEAR = 0x8101;
// Node messages: lParam is the node as a key, the payload its id
// (std::uint64_t); the receiver finds it again with CQXDoc::FindNodeById.
// post; wParam 1 = node with its children, 0 = the node alone
constexpr unsigned WM_QX_TREE_INSERT = 0x8102;
// send; 0, payload QXDownloadStatus (model/QXDownloadStatus.h)
constexpr unsigned WM_QX_DOWNLOAD_STATUS = 0x8103;
// send; wParam 1 append / 0 replace, payload the text (std::string)
constexpr unsigned WM_QX_LOG_TEXT = 0x8105;
// post; 0, node: select the node in the contents tree
constexpr unsigned WM_QX_TREE_SELECT = 0x8106;
// post; 0, 0: the user-interface language changed
constexpr unsigned WM_QX_LANGUAGE_CHANGED = 0x8110;
// send; 0, lParam 1 when a run starts, 0 when it ends
constexpr unsigned WM_QX_FRAME_SYNC = 0x8113;
// post; 0, node: the node is gone from the tree
constexpr unsigned WM_QX_TREE_DELETE = 0x8140;
// send; 0, 0: the Projects pane marks the open project current
constexpr unsigned WM_QX_PROJECT_CURRENT = 0x8150;
// send; 0, payload project file path (std::string)
constexpr unsigned WM_QX_PROJECT_FILE = 0x8151;
// send; wParam Projects-pane item id (0 = current project), lParam state
constexpr unsigned WM_QX_PROJECT_STATUS = 0x8152;
// send; 0, payload project file path (std::string)
constexpr unsigned WM_QX_PROJECT_SELECT = 0x8153;
// post or send; 0, 0: run the new-project wizard on the new project
constexpr unsigned WM_QX_NEW_PROJECT_WIZARD = 0x8111;
// post or send; 0, 0: show the Project Settings dialog of the new project
constexpr unsigned WM_QX_NEW_PROJECT_SETTINGS = 0x8125;
// post; 0, 0: refresh the enabled state of commands
constexpr unsigned WM_QX_RIBBON_REFRESH = 0x8181;
// send; 0, payload the caption (std::string): set the main window's caption
constexpr unsigned WM_QX_WINDOW_TITLE = 0x81A0;
// post; 0, payload the path (std::string): show this log file in the Log File
// pane; an empty path clears the pane
constexpr unsigned WM_QX_SHOW_LOG_FILE = 0x81A1;

// Projects-pane states of WM_QX_PROJECT_STATUS.
constexpr int QX_PROJECT_STATE_DOWNLOADING = 1;
constexpr int QX_PROJECT_STATE_COMPLETED = 2;
constexpr int QX_PROJECT_STATE_STOPPED = 3;
constexpr int QX_PROJECT_STATE_PAUSED = 4;
constexpr int QX_PROJECT_STATE_COMPLETED_FAILED = 5;
