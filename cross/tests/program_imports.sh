#!/bin/sh
# The program file is a GUI program that imports only DLLs every Windows
# has: no MinGW runtime, no library of its own beside it.
#   program_imports.sh OBJDUMP PROGRAM.exe
set -eu
objdump=$1
program=$2
headers=$("$objdump" -p "$program")
echo "$headers" | grep -q 'Subsystem[[:space:]]*00000002' || { echo "not a GUI program" >&2; exit 1; }
status=0
for dll in $(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]'); do
  case $dll in
    kernel32.dll | user32.dll | gdi32.dll | shell32.dll | ole32.dll | oleaut32.dll | advapi32.dll | comctl32.dll | \
      bcrypt.dll | crypt32.dll | ws2_32.dll | secur32.dll | msvcrt.dll | uxtheme.dll | version.dll | shlwapi.dll | \
      normaliz.dll | iphlpapi.dll | winhttp.dll | dwmapi.dll | uiautomationcore.dll | oleacc.dll | rpcrt4.dll)
      echo "imports $dll" ;;
    *) echo "imports $dll, which is not part of Windows" >&2; status=1 ;;
  esac
done
exit $status
