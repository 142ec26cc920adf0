#!/usr/bin/env bash
# The Slurm job-array script on a one-node cluster of this machine: its own munged, slurmctld
# and slurmd (state, sockets, logs in a temporary folder, ports that are free now), a two-task
# array over a handful of frames, and outputs that must be byte for byte those of one serial
# torvane-batch run. The daemons are stopped by their pid files however the test ends.
#
#   slurm_test.sh TORVANE_BATCH SLURM_SCRIPT ROM SAMPLES WORK
# Exit 77 (skipped) without root or without the Slurm and munge programs.
set -euo pipefail
batch=$(realpath "$1"); script=$(realpath "$2"); rom=$(realpath "$3"); samples=$(realpath "$4")
work=$5

for program in munged slurmctld slurmd sbatch sinfo convert python3; do
    if ! command -v "$program" >/dev/null; then
        echo "SKIP: $program is missing (scripts/install-deps.sh installs slurm-wlm and munge)"
        exit 77
    fi
done
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the one-node cluster runs its daemons as root"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work"/{munge,state,spool,log,frames}
work=$(realpath "$work")
cd "$work"

stop() {
    for pidfile in slurmd.pid slurmctld.pid munge/munged.pid; do
        if [ -s "$pidfile" ]; then
            kill "$(cat "$pidfile")" 2>/dev/null || true
        fi
    done
    # Give them a moment to go, so the next run finds the ports free.
    for _ in $(seq 50); do
        alive=0
        for pidfile in slurmd.pid slurmctld.pid munge/munged.pid; do
            [ -s "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null && alive=1
        done
        [ $alive -eq 0 ] && break
        sleep 0.1
    done
}
trap stop EXIT

# Five frames: crops of a bundled photograph at different places.
for i in 0 1 2 3 4; do
    convert "$samples/chelsea_320x200.png" -crop 64x16+$((i * 40))+$((i * 30)) +repage \
        "PNG24:frames/frame$i.png"
done
cp "$rom" 5788005.u33
"$batch" -q --match on --output-dir serial frames

# munge with its own key and socket, so nothing of the machine's own set-up is needed or touched.
chmod 700 munge
dd if=/dev/urandom of=munge/munge.key bs=1024 count=1 status=none
chmod 600 munge/munge.key
timeout 20 munged --force --socket="$work/munge/munge.socket" --key-file="$work/munge/munge.key" \
    --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" \
    --seed-file="$work/munge/munged.seed"

host=$(hostname -s)
read -r controllerPort nodePort < <(python3 -c '
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("", 0))
print(*[s.getsockname()[1] for s in sockets])')
cat > slurm.conf <<CONF
ClusterName=torvanetest
SlurmctldHost=$host
SlurmctldPort=$controllerPort
SlurmdPort=$nodePort
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SchedulerType=sched/backfill
ReturnToService=2
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
NodeName=$host CPUs=4 State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=10 State=UP
CONF
export SLURM_CONF=$work/slurm.conf
timeout 20 slurmctld -c -f "$SLURM_CONF"
timeout 20 slurmd -f "$SLURM_CONF"

for _ in $(seq 60); do
    [ "$(sinfo -h -o %t 2>/dev/null)" = idle ] && break
    sleep 0.5
done
if [ "$(sinfo -h -o %t 2>/dev/null)" != idle ]; then
    echo "FAIL: the node did not come up"; sinfo || true; tail -n 20 log/*.log || true
    exit 1
fi

# Two tasks of two processors each; sbatch --wait returns when both have ended, with the
# job's status.
export TORVANE_BATCH=$batch
if ! timeout 120 sbatch --wait --quiet --array=0-1 --cpus-per-task=2 "$script" \
    --match on --output-dir cluster frames; then
    echo "FAIL: the job array failed"; cat torvane-batch-*.log || true
    exit 1
fi

status=0
for task in 0 1; do
    if ! ls torvane-batch-*_$task.log >/dev/null 2>&1; then
        echo "FAIL: no log of task $task"; status=1
    fi
done
# Each task wrote only its own share: task 0 frames 0, 2, 4; task 1 frames 1, 3.
if ! grep -q "cluster/frame1_out.png" torvane-batch-*_1.log ||
    grep -q "cluster/frame1_out.png" torvane-batch-*_0.log; then
    echo "FAIL: the tasks did not share the frames out"; cat torvane-batch-*.log; status=1
fi
if ! diff -r serial cluster; then
    echo "FAIL: the cluster's outputs differ from the serial run's"; status=1
fi
[ "$(ls serial | wc -l)" -eq 20 ] || { echo "FAIL: expected 20 outputs"; ls serial; status=1; }
[ $status -eq 0 ] && echo "PASS: two array tasks gave the serial run's $(ls cluster | wc -l) files"
exit $status
