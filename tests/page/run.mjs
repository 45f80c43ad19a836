// Runs the board page's test suites with Node's own test runner, one file after
// another (the demo server's fixed port allows one demo program at a time, and
// the machine is small). Usage: node tests/page/run.mjs <path to halyard>
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const bin = process.argv[2] ? path.resolve(process.argv[2]) : process.env.HALYARD_BIN || '';
const only = process.argv.slice(3);
const files = fs.readdirSync(here)
  .filter((f) => f.endsWith('.test.mjs'))
  .filter((f) => !only.length || only.some((o) => f.includes(o)))
  .sort();

let failed = 0;
for (const f of files) {
  console.log(`# ${f}`);
  const r = spawnSync(process.execPath, ['--test', '--test-reporter=spec', path.join(here, f)], {
    stdio: 'inherit', env: { ...process.env, HALYARD_BIN: bin },
  });
  if (r.status !== 0) failed++;
}
console.log(failed ? `# ${failed} of ${files.length} page suites failed` : `# all ${files.length} page suites passed`);
process.exit(failed ? 1 : 0);
