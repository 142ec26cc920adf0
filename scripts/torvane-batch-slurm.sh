#!/usr/bin/env bash
# torvane-batch over a Slurm job array: every task of the array gets the same arguments and
# converts its own share of the pictures (every N-th, N the tasks of the array, from its own
# index on), as many at once as it has processors.
#
#   sbatch --array=0-7 --cpus-per-task=4 scripts/torvane-batch-slurm.sh --output-dir out frames
#
# The array must count from 0 in steps of 1 (0-7; not 1-8, not 0-14:2), and a task limit
# (0-7%2) is fine. The outputs are those of one torvane-batch run over all the pictures. Name
# the program with TORVANE_BATCH when it is not torvane-batch on the PATH (sbatch passes the
# environment on). The log of each task goes to torvane-batch-JOB_TASK.log in the folder sbatch
# was called from; the job's exit status is non-zero when a picture of any task failed.
#SBATCH --job-name=torvane-batch
#SBATCH --output=torvane-batch-%A_%a.log
set -euo pipefail

if [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
    echo "$0: run it as a job array: sbatch --array=0-N ... $0 [torvane-batch options] INPUT..." >&2
    exit 2
fi
count=$SLURM_ARRAY_TASK_COUNT
if [ $((SLURM_ARRAY_TASK_MAX - SLURM_ARRAY_TASK_MIN + 1)) -ne "$count" ] ||
    [ "$SLURM_ARRAY_TASK_MIN" -ne 0 ]; then
    echo "$0: the array must count from 0 in steps of 1 (--array=0-$((count - 1)))" >&2
    exit 2
fi
# The task's own --jobs or --shard, given after these, would win: leave them out.
exec "${TORVANE_BATCH:-torvane-batch}" --shard "$SLURM_ARRAY_TASK_ID/$count" \
    --jobs "${SLURM_CPUS_PER_TASK:-1}" "$@"
