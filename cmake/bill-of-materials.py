#!/usr/bin/env python3
"""Writes the bill of materials of one build, CycloneDX 1.5 JSON: Valdrin and
every part of others that its binaries hold, each with the version the build
really used and its licence as an SPDX expression.

The versions are read off the machine, not written down: the toolkit's from
the Debian source package (.dsc) the runtime was compiled from and from the
installed generator; the compiler's runtime parts from the Debian package
that owns each file the compiler links (asked with -print-file-name).

  bill-of-materials.py --system Linux|Windows --compiler CXX --version V
                       --gsoap-source DIR --soapcpp2 PATH --output FILE
"""

import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
import urllib.parse
import uuid

# What each platform's binaries hold of others: a component per row, with
# the files the compiler links that show which Debian package it came from
# (the first one names the package). THIRD-PARTY-NOTICES, section 0, lists
# the same rows.
GCC_RUNTIME = "GPL-3.0-or-later WITH GCC-exception-3.1"
RUNTIME_PARTS = {
    "Linux": [
        ("libgcc", ["crtbeginS.o", "crtendS.o"], GCC_RUNTIME,
         "GCC's start-up code (crtbeginS.o, crtendS.o), in every binary"),
        ("libstdc++", ["libstdc++.a"], GCC_RUNTIME,
         "code of the C++ library's headers (templates and inline functions); "
         "the shared libstdc++.so.6 is the system's, not shipped"),
        ("glibc", ["crti.o", "crtn.o"], "LGPL-2.1-or-later",
         "the C library's start-up code (crti.o, crtn.o), in every binary; "
         "the shared libc.so.6 is the system's, not shipped"),
    ],
    "Windows": [
        ("libstdc++", ["libstdc++.a"], GCC_RUNTIME,
         "GCC's C++ library, linked in statically"),
        ("libgcc", ["libgcc.a", "libgcc_eh.a", "crtbegin.o", "crtend.o"], GCC_RUNTIME,
         "GCC's support library and unwinder (libgcc, libgcc_eh) and crtbegin.o, "
         "crtend.o, linked in statically"),
        ("libssp", ["libssp.a"], GCC_RUNTIME,
         "GCC's stack protector runtime, linked in statically"),
        ("mingw-w64-crt", ["libmingwex.a", "libmingw32.a", "dllcrt2.o", "crt2.o"],
         "ZPL-2.1 AND LicenseRef-public-domain AND LicenseRef-Lucent AND "
         "LicenseRef-David-Gay AND LicenseRef-Keith-Marshall",
         "MinGW-w64's runtime: start-up code, number conversions (gdtoa), printf "
         "and other helpers, and the import stubs of the system's DLLs, linked in statically"),
        ("winpthreads", ["libwinpthread.a"], "MIT AND BSD-3-Clause",
         "MinGW-w64's POSIX threads library, linked in statically"),
    ],
}


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout.strip()


def upstream(debian_version):
    """2:1.2-3 -> 1.2: the upstream part of a Debian version."""
    version = debian_version.split(":", 1)[-1]
    return version.rsplit("-", 1)[0] if "-" in version else version


def owning_package(path):
    """(package, version, architecture) of the installed Debian package that owns PATH."""
    real = os.path.realpath(path)
    owners = None
    for candidate in (path, real):
        try:
            owners = run("dpkg-query", "-S", candidate)
            break
        except subprocess.CalledProcessError:
            continue
    if owners is None:
        sys.exit(f"bill-of-materials: no installed Debian package owns {path}")
    package = owners.splitlines()[0].split(":", 1)[0].split(",")[0].strip()
    fields = run("dpkg-query", "-W", "-f=${Version} ${Architecture}", package).split()
    return package, fields[0], fields[1]


def linked_file(compiler, name):
    """The file the compiler links for NAME, or None when it has none."""
    found = run(compiler, f"-print-file-name={name}")
    return os.path.normpath(found) if os.path.isabs(found) and os.path.exists(found) else None


def purl(package, version, architecture):
    return f"pkg:deb/debian/{package}@{urllib.parse.quote(version, safe='.-_~')}?arch={architecture}"


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def gsoap_source(source_dir):
    """The toolkit's runtime: from the Debian source package whose unpacked
    tree holds SOURCE_DIR, by its .dsc beside that tree; else (a folder of
    the user's) by the version stdsoap2.h gives."""
    tree = os.path.dirname(os.path.realpath(source_dir))
    component = {
        "type": "library",
        "bom-ref": "gsoap-runtime",
        "name": "gsoap",
        "version": None,
        "description": "gSOAP's runtime (gsoap/stdsoap2.cpp), compiled into the library and the demo service",
        "licenses": [{"expression": "GPL-2.0-or-later OR gSOAP-1.3b"}],
    }
    changelog = os.path.join(tree, "debian", "changelog")
    dsc = None
    if os.path.exists(changelog):
        with open(changelog, encoding="utf-8") as file:
            head = re.match(r"gsoap \(([^)]+)\)", file.readline())
        if head:
            candidate = os.path.join(os.path.dirname(tree), f"gsoap_{head.group(1).split(':', 1)[-1]}.dsc")
            dsc = candidate if os.path.exists(candidate) else None
    if dsc is None:
        with open(os.path.join(source_dir, "stdsoap2.h"), encoding="latin-1") as file:
            number = re.search(r"#define GSOAP_VERSION (\d+)", file.read())
        if not number:
            sys.exit(f"bill-of-materials: no GSOAP_VERSION in {source_dir}/stdsoap2.h")
        n = int(number.group(1))
        component["version"] = f"{n // 100000}.{n // 1000 % 100}.{n % 1000}"
        return component
    with open(dsc, encoding="utf-8") as file:
        text = file.read()
    version = re.search(r"^Version: (\S+)$", text, re.M).group(1)
    component["version"] = upstream(version)
    component["purl"] = purl("gsoap", version, "source")
    references = [{
        "type": "distribution",
        "url": os.path.basename(dsc),
        "comment": "Debian's source package the runtime was compiled from, published beside the archives",
        "hashes": [{"alg": "SHA-256", "content": sha256(dsc)}],
    }]
    listed = re.search(r"^Checksums-Sha256:\n((?: .*\n?)+)", text, re.M)
    for line in (listed.group(1).splitlines() if listed else []):
        digest, _, name = line.split()
        references.append({
            "type": "distribution",
            "url": name,
            "comment": f"listed in {os.path.basename(dsc)}",
            "hashes": [{"alg": "SHA-256", "content": digest}],
        })
    component["externalReferences"] = references
    return component


def gsoap_binding(soapcpp2):
    package, version, architecture = owning_package(soapcpp2)
    return {
        "type": "library",
        "bom-ref": "gsoap-binding",
        "name": "gsoap-soapcpp2-binding",
        "version": upstream(version),
        "description": f"the client and server binding that soapcpp2 (Debian package {package} {version}) "
                       "generated from Valdrin's service declaration, compiled into the library and the demo service",
        "licenses": [{"expression": "GPL-2.0-or-later"}],
        "purl": purl(package, version, architecture),
    }


def runtime_parts(system, compiler):
    components = []
    for name, files, expression, description in RUNTIME_PARTS[system]:
        paths = [linked_file(compiler, file) for file in files]
        if paths[0] is None:
            sys.exit(f"bill-of-materials: {compiler} links no {files[0]}, so {name}'s version is not known")
        package, version, architecture = owning_package(paths[0])
        for file, path in zip(files[1:], paths[1:]):
            if path is not None and owning_package(path)[0] != package:
                sys.exit(f"bill-of-materials: {file} is not of {package}, as {files[0]} is")
        components.append({
            "type": "library",
            "bom-ref": name,
            "name": name,
            "version": upstream(version),
            "description": f"{description} (Debian package {package} {version})",
            "licenses": [{"expression": expression}],
            "purl": purl(package, version, architecture),
        })
    return components


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--system", required=True, choices=sorted(RUNTIME_PARTS))
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--gsoap-source", required=True)
    parser.add_argument("--soapcpp2", required=True)
    parser.add_argument("--output", required=True)
    arguments = parser.parse_args()

    components = [gsoap_source(arguments.gsoap_source), gsoap_binding(arguments.soapcpp2)]
    components += runtime_parts(arguments.system, arguments.compiler)
    metadata = {
        "component": {
            "type": "library",
            "bom-ref": "valdrin",
            "name": "Valdrin",
            "version": arguments.version,
            "description": "Valdrin's own code (the library, valdrin-close, the demo service); the binaries "
                           "as a whole are distributed under the GPL version 2, as they hold gSOAP's code "
                           "(THIRD-PARTY-NOTICES)",
            "licenses": [{"license": {"id": "MIT"}}],
            "purl": f"pkg:generic/valdrin@{arguments.version}",
        },
        "properties": [{"name": "valdrin:platform", "value": arguments.system}],
    }
    if os.environ.get("SOURCE_DATE_EPOCH"):
        import datetime
        when = datetime.datetime.fromtimestamp(int(os.environ["SOURCE_DATE_EPOCH"]), datetime.timezone.utc)
        metadata = {"timestamp": when.strftime("%Y-%m-%dT%H:%M:%SZ"), **metadata}
    bom = {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "version": 1,
        "metadata": metadata,
        "components": components,
        "dependencies": [
            {"ref": "valdrin", "dependsOn": [component["bom-ref"] for component in components]},
            *({"ref": component["bom-ref"]} for component in components),
        ],
    }
    # The same content gives the same serial number, so that the file is
    # reproducible; another content, another number.
    content = json.dumps(bom, sort_keys=True).encode()
    bom = {"bomFormat": "CycloneDX", "specVersion": "1.5",
           "serialNumber": f"urn:uuid:{uuid.uuid5(uuid.NAMESPACE_URL, hashlib.sha256(content).hexdigest())}",
           **bom}
    with open(arguments.output, "w", encoding="utf-8") as file:
        file.write(json.dumps(bom, indent=2, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
