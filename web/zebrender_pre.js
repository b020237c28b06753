// Run by node before the module: the command line comes from node's own, the demo
// defaults to the example packed beside this file, and the module reads its wasm
// from the disk (node's fetch, when present, cannot read a file path).
var fetch = undefined;
Module['arguments'] = process.argv.slice(2);
if (!Module['arguments'].includes('--demo') && !Module['arguments'].includes('--help'))
  Module['arguments'].unshift('--demo', require('path').join(__dirname, 'demo'));
