#!/bin/sh
# The window's code (platform/ and shell/) calls the system only in the few
# files that wrap it, one per concern, so that a Windows build replaces
# those files and nothing else. Fails, naming file and line, where a POSIX
# or X11 header is included, or a system call is made by its global name
# (::open, ::stat, ...), in any other file; the same for Windows' headers
# outside the Windows files that wrap the system.
#
# Usage: check-native-calls.sh SOURCE_DIR

set -u
source_dir=${1:?usage: check-native-calls.sh SOURCE_DIR}
cd "$source_dir" || exit 2

# The files that may call the system, and what each wraps.
posix_files='
platform/NativeFile.cpp
platform/Signals.cpp
platform/StateFolder.cpp
'
x11_files='
platform/KeyboardLocks.cpp
'
windows_files='
platform/CommandLineWindows.cpp
platform/KeyboardLocksWindows.cpp
platform/NativeFileWindows.cpp
platform/SignalsWindows.cpp
platform/StateFolderWindows.cpp
platform/SystemDialogsWindows.cpp
'

posix_headers='unistd\.h|fcntl\.h|sys/[^>]*|dirent\.h|pwd\.h|grp\.h|signal\.h|csignal|pthread\.h|poll\.h|termios\.h|spawn\.h|dlfcn\.h|glob\.h|fnmatch\.h|sched\.h|semaphore\.h|syslog\.h|utime\.h|libgen\.h|netdb\.h|netinet/[^>]*|arpa/[^>]*|ftw\.h|wordexp\.h|langinfo\.h|iconv\.h'
x11_headers='X11/[^>]*|xcb/[^>]*|xkbcommon/[^>]*'
windows_headers='windows\.h|shlobj\.h|shellapi\.h|io\.h|winbase\.h|winuser\.h|commdlg\.h|winspool\.h'
posix_calls='open|openat|close|read|write|pread|pwrite|stat|fstat|lstat|fstatat|access|faccessat|rename|renameat|unlink|unlinkat|mkdir|rmdir|mkstemp|mkostemp|fchmod|fchown|chmod|chown|fsync|fdatasync|ftruncate|truncate|pipe|pipe2|dup|dup2|fcntl|opendir|readdir|closedir|getcwd|chdir|realpath|pathconf|umask|getuid|geteuid|getpwuid|getpid|kill|sigaction|sigprocmask|pthread_sigmask|pthread_kill|sigtimedwait|fork|execv|execvp|waitpid|isatty'

status=0
report() {
    echo "$1" | sed 's/^/check-native-calls: /'
    status=1
}

is_in() {
    case "$2" in
        *"
$1
"*) return 0 ;;
    esac
    return 1
}

files=$(find platform shell -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)
[ -n "$files" ] || { echo "check-native-calls: no sources under $source_dir/platform or shell"; exit 2; }

for file in $files; do
    if ! is_in "$file" "$posix_files" && ! is_in "$file" "$windows_files"; then
        hits=$(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($posix_headers)>" "$file")
        [ -z "$hits" ] || report "$(echo "$hits" | sed "s|^|$file:|; s|\$| (a POSIX header outside the files that wrap the system)|")"
        hits=$(grep -nE "(^|[^A-Za-z0-9_>])::($posix_calls)[[:space:]]*\\(" "$file")
        [ -z "$hits" ] || report "$(echo "$hits" | sed "s|^|$file:|; s|\$| (a system call outside the files that wrap the system)|")"
    fi
    if ! is_in "$file" "$x11_files"; then
        hits=$(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($x11_headers)>" "$file")
        [ -z "$hits" ] || report "$(echo "$hits" | sed "s|^|$file:|; s|\$| (an X11 header outside KeyboardLocks.cpp)|")"
    fi
    if ! is_in "$file" "$windows_files"; then
        hits=$(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($windows_headers)>" "$file")
        [ -z "$hits" ] || report "$(echo "$hits" | sed "s|^|$file:|; s|\$| (a Windows header outside the files that wrap the system)|")"
    fi
done
exit $status
