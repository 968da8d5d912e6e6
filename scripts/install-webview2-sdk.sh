#!/usr/bin/env bash
# Installs the WebView2 SDK (NuGet package Microsoft.Web.WebView2: WebView2.h and WebView2Loader.dll)
# for the Windows build into build/nuget/packages, pinned by scripts/webview2-sdk/packages.lock.json.
# With the .NET SDK: `dotnet restore` in locked mode, which checks the package's content hash.
# Without it: the package file from the NuGet source of the machine's NuGet configuration (or
# PLUGDOCK_NUGET_INDEX, a NuGet v3 service index), checked against the pinned SHA-512 below.
# Prints the package folder. Idempotent.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
project="$root/scripts/webview2-sdk"
store="$root/build/nuget"
id=microsoft.web.webview2
version="$(sed -n 's/.*"resolved": "\([^"]*\)".*/\1/p' "$project/packages.lock.json")"
# SHA-512 of the package file as the registry serves it (the lock file's content hash leaves out
# the registry's signature, so it cannot check the file itself).
package_sha512=a432d2ae9ca66b7c723865e5c37028c32ed771e05d7896ee919cca2d574f085bf27e79fc3eb08bca5327e9ce39ea36b44dc38e6a5f0875009538d0d153638693
folder="$store/packages/$id/$version"
stamp="$folder/.plugdock-installed"

if [ -f "$stamp" ]; then
  echo "$folder"
  exit 0
fi

mkdir -p "$store"
if command -v dotnet >/dev/null; then
  work="$store/restore"
  rm -rf "$work"
  mkdir -p "$work"
  cp "$project/WebView2Sdk.csproj" "$project/packages.lock.json" "$work/"
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
    dotnet restore "$work/WebView2Sdk.csproj" --locked-mode --packages "$store/packages" >&2
else
  index="${PLUGDOCK_NUGET_INDEX:-}"
  config="${HOME}/.nuget/NuGet/NuGet.Config"
  if [ -z "$index" ] && [ -f "$config" ]; then
    index="$(sed -n 's/.*<add [^>]*value="\(https:[^"]*index\.json\)".*/\1/p' "$config" | head -n 1)"
  fi
  if [ -z "$index" ]; then
    echo "install-webview2-sdk: neither dotnet nor a NuGet source (PLUGDOCK_NUGET_INDEX or $config)" >&2
    exit 1
  fi
  base="$(curl -fsSL "$index" | python3 -c '
import json, sys
for resource in json.load(sys.stdin)["resources"]:
    if resource["@type"].startswith("PackageBaseAddress/"):
        print(resource["@id"].rstrip("/")); break')"
  download="$store/$id.$version.nupkg"
  curl -fsSL -o "$download.part" "$base/$id/$version/$id.$version.nupkg"
  if [ "$(sha512sum "$download.part" | cut -d' ' -f1)" != "$package_sha512" ]; then
    rm -f "$download.part"
    echo "install-webview2-sdk: the package file does not have the pinned SHA-512" >&2
    exit 1
  fi
  mv "$download.part" "$download"
  rm -rf "$folder"
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$download" "$folder"
fi

for needed in build/native/include/WebView2.h build/native/include/WebView2EnvironmentOptions.h build/native/x64/WebView2Loader.dll; do
  [ -f "$folder/$needed" ] || { echo "install-webview2-sdk: $needed missing from the package" >&2; exit 1; }
done
touch "$stamp"
echo "$folder"
