#pragma once
// Printing a site or folder: the message the print thread posts to the
// main frame once the print document is complete (payload: its path as a
// std::string). The frame prints it and deletes the file.
inline constexpr unsigned QX_PRINT_READY_MSG = 0x8120;

inline constexpr int IDS_QX_PREPARING_PRINT = 55469;  // "Preparing for printing, please wait..."
inline constexpr int IDS_QX_LOADING_PRINT = 55470;    // "Loading image for printing..."
inline constexpr int IDS_QX_PRINT_NO_BROWSER = 59600;
inline constexpr int IDS_QX_PRINT_FAILED = 59601;
