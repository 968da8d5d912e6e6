#!/usr/bin/env python3
"""Lays out a demo download host for the local HTTPS host (tests/host/download_host.py): the maker's
catalogue with its three products, their release indexes with Windows installers signed as
"VANTO GmbH" by a certificate of the given authority, mascots, one active notice with its banner and
an update offer for the manager. Used by the README's run command and by the end-to-end journeys.

Usage: make-demo-site.py OUT BASE CA_DIR
  OUT     a folder to fill (routes.json for the host, the served files below files/)
  BASE    the address the host answers under, e.g. https://localhost:47443
  CA_DIR  authority whose ca.crt the program trusts (ca.key signs the publisher certificate)

Prints nothing; OUT/site.json describes what was made (products, installer files, digests), for tests.
"""
import hashlib
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MASCOTS = os.path.join(ROOT, "tests", "fixtures", "mascots")
BANNERS = os.path.join(ROOT, "tests", "fixtures", "banners")

# (id, name, tagline, mascot files, motion, stable, beta, installer payload bytes)
PRODUCTS = [
    ("bromvex-2", "Bromvex 2", "Tape-warm saturation with a grin", "walker", "walk", "2.1.0", "", 40000),
    ("zirplon", "Zirplon", "Shimmering delays that take off", "flyer", "fly", "1.4.0", "1.5.0-beta.2", 30000),
    ("bromvex-lite", "Bromvex Lite", "The small one, still loud", "walker", "walk", "", "0.9.0-beta.1", 20000),
]
MANAGER_VERSION = "1.1.0"
NOTICE_ID = "winter-sale-2026"


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def signed_installer(out_dir, name, payload, ca_dir):
    unsigned = os.path.join(out_dir, name + ".unsigned")
    signed = os.path.join(out_dir, name)
    subprocess.run([sys.executable, os.path.join(HERE, "make-test-pe.py"), "pe32plus", unsigned, str(payload)],
                   check=True)
    subprocess.run(["bash", os.path.join(HERE, "sign-with-vanto.sh"), unsigned, signed, ca_dir], check=True)
    os.remove(unsigned)
    return signed


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, indent=2)


def main():
    out, base, ca_dir = sys.argv[1:4]
    files = os.path.join(out, "files")
    os.makedirs(files, exist_ok=True)
    routes = {}
    site = {"base": base, "products": {}, "manager": {}}

    def serve(path, body_file, content_type):
        routes[path] = {"bodyFile": body_file, "contentType": content_type}

    catalog_products = []
    for pid, name, tagline, mascot, motion, stable, beta, payload in PRODUCTS:
        serve(f"/assets/mascots/{pid}.svg", os.path.join(MASCOTS, mascot + ".svg"), "image/svg+xml")
        serve(f"/assets/mascots/{pid}.mjs", os.path.join(MASCOTS, mascot + ".mjs"), "text/javascript")
        catalog_products.append({
            "id": pid, "name": name, "tagline": tagline,
            "mascot": f"{base}/assets/mascots/{pid}.svg",
            "mascotModule": f"{base}/assets/mascots/{pid}.mjs",
            "mascotMotion": motion,
            "landingUrl": f"https://www.vanto-audio.com/products/{pid}",
            "shopUrl": {"en": f"https://www.vanto-audio.com/shop/{pid}"},
            "latest": {"stable": stable, "beta": beta},
        })
        releases = []
        for version, channel in ((stable, "stable"), (beta, "beta")):
            if not version:
                continue
            filename = f"{name.replace(' ', '')}-{version}-Setup.exe"
            installer = signed_installer(files, filename, payload + len(releases), ca_dir)
            serve(f"/files/{filename}", installer, "application/octet-stream")
            releases.append({
                "version": version, "channel": channel, "released": "2026-11-20",
                "changelog": {"en": [f"{name} {version}"]},
                "artifacts": [{"kind": "installer", "platform": "windows", "filename": filename,
                               "url": f"{base}/files/{filename}", "sha256": sha256_of(installer),
                               "size": os.path.getsize(installer)}],
            })
            site["products"].setdefault(pid, []).append(
                {"version": version, "channel": channel, "filename": filename, "path": installer})
        index = os.path.join(files, f"{pid}.json")
        write_json(index, {"releases": releases})
        serve(f"/registry/v1/products/{pid}.json", index, "application/json")

    manager_file = f"PlugDockSetup-{MANAGER_VERSION}.exe"
    manager_installer = signed_installer(files, manager_file, 50000, ca_dir)
    serve(f"/files/{manager_file}", manager_installer, "application/octet-stream")
    site["manager"] = {"version": MANAGER_VERSION, "filename": manager_file, "path": manager_installer}

    serve(f"/assets/banners/{NOTICE_ID}.svg", os.path.join(BANNERS, "demo-banner.svg"), "image/svg+xml")
    catalog = {
        "products": catalog_products,
        "manager": {"windows": {
            "version": MANAGER_VERSION, "minSupported": "1.0.0", "released": "2026-12-01",
            "filename": manager_file, "url": f"{base}/files/{manager_file}",
            "sha256": sha256_of(manager_installer), "size": os.path.getsize(manager_installer),
            "changelog": ["Faster catalogue", "Clearer download messages"],
        }},
        "notices": [{"id": NOTICE_ID, "image": f"{base}/assets/banners/{NOTICE_ID}.svg",
                     "url": "https://www.vanto-audio.com/winter", "priority": 1}],
    }
    catalog_file = os.path.join(files, "catalog.json")
    write_json(catalog_file, catalog)
    serve("/registry/v1/catalog.json", catalog_file, "application/json")
    site["notice"] = NOTICE_ID

    write_json(os.path.join(out, "site.json"), site)
    write_json(os.path.join(out, "routes.json.tmp"), {"routes": routes})
    os.replace(os.path.join(out, "routes.json.tmp"), os.path.join(out, "routes.json"))


if __name__ == "__main__":
    main()
