#pragma once
// Saving the page of a bookmark to a file: the name comes from the address, made safe and
// unique in the chosen folder; the body goes to a partial file that becomes the file only when
// the whole response arrived, and is removed otherwise.

#include <QString>
#include <functional>

// The last path segment of URL without query or fragment, "index.htm" when there is none; never
// a path, a hidden name, "." or "..", and without control characters or separators.
QString DownloadFileName(const QString& URL);
// Folder + Name, or "name (2).ext" and so on when that file exists already.
QString UniqueFileName(const QString& Folder, const QString& Name);
// Starts the download of URL into Folder. Done runs on the main thread at the end with the
// saved file, or with an empty name and the error.
void StartBookmarkDownload(const QString& URL, const QString& Folder,
                           std::function<void(const QString& File, const QString& Error)> Done);
