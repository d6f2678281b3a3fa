#!/usr/bin/env python3
"""The steps of docs/script-v2.md's section on PRTG's official Docker image,
tried as written: in the Debian 11 root file system of
scripts/debian11-rootfs, the system that image is made of, with the host
directory mounted read-only at /opt/paessler/share/scripts as PRTG's own
example mounts its scripts volume.

    tests/probe/docker_steps.py --archive dist/velotrix-<version>-linux-x86_64.tar.gz \\
        --standins DIR --sapsim build/linux/bin/sapsim --rootfs DIR

The steps on the host: unpack the archive into a directory of its own, put
the RFC library beside the programs, write a profile with a password line
of velotrix-passwd, give the files to the probe's account. Then, as the
container runs its probe: that directory mounted read-only at
/opt/paessler/share/scripts in the root file system (a mount namespace and
chroot stand for the container), the sensor started by that account, from
/, with an empty environment but PATH, the Parameters on standard input.
It must answer with its document and exit status 0, through each stand-in,
and leave nothing in the scripts directory; its own files lie in the
account's private directory under /tmp. Only root can run it.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "lib"))
sys.path.insert(0, HERE)
import probe_run  # noqa: E402  (the probe run's scenario, profile and document)
from sapsim_process import Sapsim, SapsimError, second_octet  # noqa: E402

# The probe's account in the container; nobody stands for it here.
ACCOUNT_UID = 65534
ACCOUNT_GID = 65534
SCRIPTS = "/opt/paessler/share/scripts"
STANDINS = {"nw": "libsapnwrfc.so", "classic": "librfccm.so"}

# The container: the host directory bound read-only onto the scripts volume
# of the root file system, this machine's /tmp as the container's own (so
# that the private directory can be looked at), a /proc of its own, chroot.
ENTER = ('r=$1; h=$2; shift 2; mkdir -p "$r' + SCRIPTS + '" && '
         'mount --bind -o ro "$h" "$r' + SCRIPTS + '" && '
         'mount --rbind /tmp "$r/tmp" && mount -t proc proc "$r/proc" && '
         'exec /usr/sbin/chroot "$r" "$@"')


def in_container(rootfs, host_directory, command):
    return ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c", ENTER, "sh",
            rootfs, host_directory] + command


def try_binding(options, binding, base):
    """None when the steps gave the document, else what went wrong."""
    host = tempfile.mkdtemp(prefix="velotrix-docker-")
    try:
        scripts = os.path.join(host, "scripts")
        os.mkdir(scripts)
        # Step 1: the archive unpacked into the host's directory.
        with tarfile.open(options.archive) as archive:
            archive.extractall(scripts)
        # Step 2: the RFC library beside the programs.
        library = STANDINS[binding]
        shutil.copy(os.path.join(options.standins, library), os.path.join(scripts, library))
        # Step 3: the profile, its password line made by velotrix-passwd.
        password = probe_run.password_line(scripts, probe_run.PASSWORDS["PRD"])
        with open(os.path.join(scripts, "PRD.P00"), "w", encoding="latin-1") as f:
            f.write(probe_run.system_profile("PRD", "100", password,
                                             probe_run.address(1, base)))
        # Step 4: the profile readable by the probe's account alone.
        os.chown(os.path.join(scripts, "PRD.P00"), ACCOUNT_UID, ACCOUNT_GID)
        os.chmod(os.path.join(scripts, "PRD.P00"), 0o600)
        before = sorted(os.listdir(scripts))
        # Step 5: the sensor as the probe in the container starts it.
        command = in_container(options.rootfs, scripts, [
            "setpriv", "--reuid=%d" % ACCOUNT_UID, "--regid=%d" % ACCOUNT_GID, "--clear-groups",
            "--no-new-privs", "env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "sh", "-c",
            "cd / && exec " + SCRIPTS + "/velotrix"])
        done = subprocess.run(command, input=b"PRD\n", stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
        problems = []
        expected = probe_run.prd_counts("PRD")
        if done.stdout.decode("latin-1") != expected or done.returncode != 0:
            problems.append("expected %r, exit 0\n  got %r, exit %d, standard error %r"
                            % (expected, done.stdout.decode("latin-1"), done.returncode,
                               done.stderr.decode("latin-1")))
        if sorted(os.listdir(scripts)) != before:
            problems.append("the scripts directory changed: %s" % sorted(os.listdir(scripts)))
        return "\n".join(problems) or None
    finally:
        shutil.rmtree(host, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--archive", required=True)
    parser.add_argument("--standins", required=True)
    parser.add_argument("--sapsim", required=True)
    parser.add_argument("--rootfs", required=True)
    options = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("docker_steps: only root can mount and chroot")
    options.rootfs = os.path.realpath(options.rootfs)
    # Addresses of the probe's range of its own: the third octet 251 and up.
    base = (second_octet("probe"), 251 + os.getpid() % 4)
    directory = tempfile.mkdtemp(prefix="velotrix-docker-sapsim-")
    failed = 0
    try:
        with Sapsim(options.sapsim, probe_run.scenario(base), directory=directory,
                    what="sapsim for the Docker image's steps"):
            for binding in STANDINS:
                problem = try_binding(options, binding, base)
                if problem:
                    failed += 1
                    print("FAIL the Docker image's steps (%s)\n%s" % (binding, problem))
    except SapsimError as error:
        sys.exit("docker_steps: %s" % error)
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    print("docker steps: %d passed, %d failed" % (len(STANDINS) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
