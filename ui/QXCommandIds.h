/*
 * A set of compile-time integers that ties menu, toolbar, ribbon and tray entries to the commands
 * they start. The groups follow the menus, not the numbers, so a free value has to be looked for
 * in the whole list. No two names share a value, and some names stand for the start or end of a
 * run whose inner ids have no name of their own. The largest is 65509, so the ids fit an unsigned
 * 16-bit field, but a signed one would turn those above 32767 negative.
 */
#pragma once
// Command ids of the main frame's menus, toolbars and tray menu. The numbers
// are the program's resource ids; res/ and the frame's tables use them.

// File
constexpr int ID_QX_FILE_NEW = 57600;
constexpr int ID_QX_FILE_OPEN = 57601;
constexpr int ID_QX_FILE_SAVE = 57603;
constexpr int ID_QX_FILE_SAVE_AS = 57604;
constexpr int ID_QX_FILE_PAGE_SETUP = 57605;
constexpr int ID_QX_FILE_PRINT = 57607;
// The four entries take 57616 to 57619, so an entry's place is its id minus this one. No other
// name here falls into that run.
constexpr int ID_QX_FILE_MRU_FIRST = 57616;   // Recent Projects, up to four entries
constexpr int ID_QX_APP_EXIT = 57665;
constexpr int ID_QX_APP_ABOUT = 57664;
constexpr int ID_QX_HELP_FINDER = 57667;
constexpr int ID_QX_HELP = 57669;
constexpr int ID_QX_CONTEXT_HELP = 57670;
constexpr int ID_QX_DEFAULT_HELP = 57671;
constexpr int ID_QX_CLOSE_PROJECT = 32803;
constexpr int ID_QX_EXPORT_PROJECT = 32860;
constexpr int ID_QX_DELETE_PROJECT = 32823;
constexpr int ID_QX_PRINT_WEB_SITE = 32869;
constexpr int ID_QX_PRINT_FOLDER = 32795;
constexpr int ID_QX_PRINT_TREE = 32825;
constexpr int ID_QX_PRINT_MENU = 34002;
constexpr int ID_QX_COPY_TO_DEVICE = 34022;
constexpr int ID_QX_LOAD_PROJECT = 32914;

// Edit
constexpr int ID_QX_EDIT_CUT = 57635;
constexpr int ID_QX_EDIT_COPY = 57634;
constexpr int ID_QX_EDIT_PASTE = 57637;
constexpr int ID_QX_EDIT_UNDO = 57643;
constexpr int ID_QX_EDIT_FIND = 57636;
constexpr int ID_QX_PROGRAM_OPTIONS = 32767;
constexpr int ID_QX_SCHEDULE = 32815;

// Project
constexpr int ID_QX_START_DOWNLOAD = 32801;
constexpr int ID_QX_PAUSE_DOWNLOAD = 32837;
constexpr int ID_QX_STOP_DOWNLOAD = 32797;
constexpr int ID_QX_PREVIEW = 32796;
constexpr int ID_QX_BROWSE_FILES = 32867;
constexpr int ID_QX_PROJECT_SETTINGS = 32799;
// Four ids, one per page: page n is this value plus n - 1, so page 3 is 32940. The run cannot grow
// in place, because 32942 right behind it is the ribbon's speed command.
constexpr int ID_QX_PROJECT_SETTINGS_PAGE1 = 32938;   // to 32941
constexpr int ID_QX_DOWNLOAD_BRANCH = 32841;
constexpr int ID_QX_ADD_URL_FILTER = 32776;
constexpr int ID_QX_SELECT_FOR_DOWNLOAD = 32777;
constexpr int ID_QX_ADD_FOLDER = 32775;
constexpr int ID_QX_ADD_LINK = 32772;
constexpr int ID_QX_DELETE_NODE = 32773;
constexpr int ID_QX_CONVERT_LINKS = 32811;
constexpr int ID_QX_CONVERT_BRANCH = 32866;
constexpr int ID_QX_DELETE_PROJECT_FROM_TREE = 34001;

// Start Download menu (download types 1, 2, 4, 8, 16)
constexpr int ID_QX_DOWNLOAD_NEW = 32885;
constexpr int ID_QX_DOWNLOAD_CONTINUE = 32887;
constexpr int ID_QX_DOWNLOAD_SELECTED = 32889;
constexpr int ID_QX_DOWNLOAD_FAILED = 32891;
constexpr int ID_QX_DOWNLOAD_INCOMPLETE = 32893;

// View
constexpr int ID_QX_VIEW_TOOLBAR = 59392;
constexpr int ID_QX_VIEW_STATUS_BAR = 59393;
constexpr int ID_QX_CUSTOMIZE = 32881;
// Eight themes, with the theme's index as the id minus this value. The browser choices end at
// 32899, directly below, so the run cannot be extended downwards.
constexpr int ID_QX_THEME_FIRST = 32900;   // 32900 to 32907
constexpr int ID_QX_THEME_LAST = 32907;
constexpr int ID_QX_USE_RIBBON = 32910;
constexpr int ID_QX_EXPAND_TREE = 32805;
constexpr int ID_QX_COLLAPSE_TREE = 32806;
constexpr int ID_QX_TREE_ROOT = 32807;
constexpr int ID_QX_UPDATE_TREE = 32808;
constexpr int ID_QX_DELETE_TREE = 32809;
constexpr int ID_QX_SHOW_STRUCTURE = 32870;
constexpr int ID_QX_SHOW_MAP = 32871;
constexpr int ID_QX_NODE_PROPERTIES = 32774;
constexpr int ID_QX_SHOW_CONTENTS = 32792;
constexpr int ID_QX_PANE_PROJECTS = 34010;
constexpr int ID_QX_PANE_CONTENTS = 34011;
constexpr int ID_QX_PANE_LOG = 34012;
constexpr int ID_QX_SHOW_SELECTED_FILE = 34020;
constexpr int ID_QX_STOP_SELECTED_FILE = 34021;
constexpr int ID_QX_MAXIMIZE_BROWSER = 32916;

// Browser
constexpr int ID_QX_GO_TO = 32802;
constexpr int ID_QX_GO_BACK = 32787;
constexpr int ID_QX_GO_FORWARD = 32788;
constexpr int ID_QX_STOP_BROWSING = 32804;
constexpr int ID_QX_REFRESH_VIEW = 32789;
constexpr int ID_QX_FONT_SIZE = 32790;
constexpr int ID_QX_SHOW_REPORT = 32850;
constexpr int ID_QX_FIND_IN_CONTENTS = 32863;
constexpr int ID_QX_WORK_OFFLINE = 32840;
// The first two are swapped, so plain subtraction is wrong for them: 32894 means choice 1 and
// 32895 means choice 0. From 32896 on, the choice is the id minus 32894, up to 5 for 32899. A
// seventh id would land on the first theme.
constexpr int ID_QX_BROWSE_OWN = 32894;    // 32894 to 32899: browser choice 1, 0, 2..5
constexpr int ID_QX_BROWSE_LAST = 32899;

// Help and the rest
constexpr int ID_QX_TIP_OF_DAY = 32875;
constexpr int ID_QX_SUPPORT = 32876;
constexpr int ID_QX_WEB_SITE = 32810;
constexpr int ID_QX_CHECK_VERSION = 32880;
constexpr int ID_QX_STATUS_LINK = 65504;
constexpr int ID_QX_STATUS_TEXT = 65505;
constexpr int ID_QX_TRAY_OPEN = 32838;

// Ribbon
constexpr int ID_QX_RIBBON_APP_BUTTON = 32800;
constexpr int ID_QX_THEME_BUTTON = 65503;
constexpr int ID_QX_LANGUAGE_BUTTON = 65509;
// Room for ten languages. 32930, the next number, is the ribbon's connections command, so an
// eleventh entry needs another run.
constexpr int ID_QX_LANGUAGE_FIRST = 32920;   // 32920 to 32929: the Language menu's entries
constexpr int ID_QX_LANGUAGE_LAST = 32929;
constexpr int ID_QX_OTHER_LANGUAGES = 32917;
constexpr int ID_QX_LANGUAGE_REFILL = 32918;
constexpr int ID_QX_RIBBON_CONNECTIONS = 32930;
constexpr int ID_QX_RIBBON_SITE_LIMIT_ON = 32931;
constexpr int ID_QX_RIBBON_SITE_LEVELS = 32932;
constexpr int ID_QX_RIBBON_OFFSITE_LIMIT_ON = 32933;
constexpr int ID_QX_RIBBON_OFFSITE_LEVELS = 32934;
constexpr int ID_QX_RIBBON_TIMEOUT = 32935;
constexpr int ID_QX_RIBBON_RETRIES = 32936;
constexpr int ID_QX_RIBBON_PAUSE = 32937;
// Not next to the other ribbon fields, because 32938 to 32941 belong to the project settings
// pages.
constexpr int ID_QX_RIBBON_SPEED = 32942;
// Skins: one command per skin file of the program folder, in list order.
constexpr int ID_QX_SKIN_FILE_FIRST = 34200;
constexpr int ID_QX_SKIN_FILE_LAST = 34231;
// Updates and help
constexpr int ID_QX_BROWSER_HOME = 32872;
// Page recording and video clips
constexpr int ID_QX_RECORD_PAGES = 32868;
