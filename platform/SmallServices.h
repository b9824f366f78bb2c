#pragma once
// Small services the program calls by name: the system proxy imported at the
// first start, number and text formatting, the embedded browser's text size.
#include <cstddef>
#include <string>

struct QXProgramOptions;

// Reads a proxy value in the form "host[:port]" or "http=host[:port];ftp=host[:port];..."
// into the record: HTTP port 80 and FTP port 21 when none is given; without
// an FTP part the FTP proxy copies the HTTP one. A value that gives an
// address turns the proxy on (UseProxy 1, ConnType 2).
void ImportProxyServerValue(const std::string& value, QXProgramOptions& options);

// "12.500" -> "12.5", "12.000" -> "12"; a text without a point is unchanged.
void TrimTrailingZeros(std::string& text);
// Zero-fills buffer, then copies the UTF-8 text into it, at most size bytes.
void WideToMultiByteCopy(char* buffer, std::size_t size, const std::string& text);

// The embedded browser's text size, 0 to 4; 3 at start, not stored.
int GetBrowserTextSize();
void SetBrowserTextSize(int size);
