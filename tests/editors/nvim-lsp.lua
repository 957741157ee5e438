-- Drives quorvel-cli lsp from Neovim's own client, started by the
-- configuration in editors/neovim/quorvel.lua as a student installs it (in
-- ~/.config/nvim/plugin/ of a normal start-up, quorvel-cli on the PATH, so
-- that Neovim's own filetype detection runs first): the diagnostics of a source
-- with first-pass errors, then of an edited text with a second-pass error
-- (both compared with quorvel-cli assemble on the same text), go to
-- definition of labels, completion, and a clean shutdown. Writes "ok" or
-- the failures to the verdict file and quits. Rows files (.bin, .hex) attach
-- too and show the converter's messages.
--
-- Environment: QUORVEL_CLI, QUORVEL_EDITORS (the editors/ folder),
-- QUORVEL_WORK (a folder with copies of the test's sources), QUORVEL_VERDICT.

local cli = os.getenv('QUORVEL_CLI')
local editors = os.getenv('QUORVEL_EDITORS')
local work = os.getenv('QUORVEL_WORK')
local verdict_path = os.getenv('QUORVEL_VERDICT')
local failures = {}
local wait_ms = 10000

local function fail(text)
  table.insert(failures, text)
end

local function read_lines(path)
  local lines = {}
  for line in io.lines(path) do
    table.insert(lines, line)
  end
  return lines
end

-- Messages are compared by line, then text: the order within a line is
-- the client's.
local function sorted(list)
  table.sort(list, function(a, b)
    if a.lnum ~= b.lnum then
      return a.lnum < b.lnum
    end
    return a.message < b.message
  end)
  return list
end

-- The assembler's messages for a file, as 0-based line and text.
local function assembler_messages(path, command)
  local messages = {}
  for _, line in ipairs(vim.fn.systemlist({ cli, command or 'assemble', path })) do
    local number, text = line:match('^Line (%d+): (.*)$')
    if number then
      table.insert(messages, { lnum = tonumber(number) - 1, message = text })
    end
  end
  return sorted(messages)
end

local function describe(list)
  local parts = {}
  for _, item in ipairs(list) do
    table.insert(parts, string.format('%d: %s', item.lnum, item.message))
  end
  return '{' .. table.concat(parts, ' | ') .. '}'
end

local function same_messages(got, expected)
  if #got ~= #expected then
    return false
  end
  for i, item in ipairs(expected) do
    if got[i].lnum ~= item.lnum or got[i].message ~= item.message then
      return false
    end
  end
  return true
end

-- Every diagnostic published, in order: the client keeps only the latest.
local published = {}
local default_handler = vim.lsp.handlers['textDocument/publishDiagnostics']
vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
  table.insert(published, result)
  return default_handler(err, result, ctx, config)
end

local function buffer_diagnostics(bufnr)
  local list = {}
  for _, item in ipairs(vim.diagnostic.get(bufnr)) do
    table.insert(list, { lnum = item.lnum, message = item.message, severity = item.severity })
  end
  return sorted(list)
end

-- Waits until the buffer's diagnostics are the assembler's messages for
-- the same text; reports what came last otherwise.
local function expect_diagnostics(bufnr, path, what, command)
  local expected = assembler_messages(path, command)
  if #expected == 0 then
    fail(what .. ': the assembler gave no messages to compare with')
    return
  end
  local matched = vim.wait(wait_ms, function()
    return same_messages(buffer_diagnostics(bufnr), expected)
  end, 20)
  if not matched then
    fail(string.format('%s: diagnostics %s, the assembler says %s (%d published)', what,
      describe(buffer_diagnostics(bufnr)), describe(expected), #published))
    return
  end
  for _, item in ipairs(buffer_diagnostics(bufnr)) do
    if item.severity ~= vim.diagnostic.severity.ERROR then
      fail(what .. ': a diagnostic that is not an error: ' .. item.message)
    end
  end
end

local function line_of(bufnr, pattern)
  for index, line in ipairs(vim.api.nvim_buf_get_lines(bufnr, 0, -1, false)) do
    if line:match(pattern) then
      return index - 1, line
    end
  end
  error('no line matches ' .. pattern)
end

local function request(bufnr, method, params)
  local responses, err = vim.lsp.buf_request_sync(bufnr, method, params, wait_ms)
  if responses == nil then
    fail(method .. ': no answer (' .. tostring(err) .. ')')
    return nil
  end
  for _, response in pairs(responses) do
    if response.err then
      fail(method .. ': error ' .. vim.inspect(response.err))
      return nil
    end
    return response.result
  end
  return nil
end

local function position_params(bufnr, line, character)
  return {
    textDocument = { uri = vim.uri_from_bufnr(bufnr) },
    position = { line = line, character = character },
  }
end

-- Go to definition from a use of a label in an operand.
local function expect_definition(bufnr, use_pattern, label, definition_pattern)
  local line, text = line_of(bufnr, use_pattern)
  local character = text:find(label, 1, true) + 1 -- inside the word
  local result = request(bufnr, 'textDocument/definition', position_params(bufnr, line, character))
  if result == nil then
    fail('definition of ' .. label .. ': no location')
    return
  end
  if result.uri or result.targetUri then
    result = { result }
  end
  local expected_line = line_of(bufnr, definition_pattern)
  local location = result[1]
  local range = location and (location.targetSelectionRange or location.range)
  local uri = location and (location.targetUri or location.uri)
  if #result ~= 1 or uri ~= vim.uri_from_bufnr(bufnr) or range.start.line ~= expected_line
      or range.start.character ~= 0 then
    fail(string.format('definition of %s: %s, expected line %d column 0', label, vim.inspect(result), expected_line))
  end
end

local function run()
  if vim.fn.has('nvim-0.7') ~= 1 then
    return 'skip: Neovim 0.7 or later needed'
  end
  -- The 0.8 form cannot run here; it must at least be valid Lua.
  local _, syntax_error = loadfile(editors .. '/neovim/quorvel-0.8.lua')
  if syntax_error then
    fail('quorvel-0.8.lua: ' .. syntax_error)
  end

  local source = work .. '/errors.asm'
  vim.cmd('edit ' .. vim.fn.fnameescape(source))
  local bufnr = vim.api.nvim_get_current_buf()
  if vim.bo[bufnr].filetype ~= 'lc3' then
    fail('the .asm file has the filetype "' .. vim.bo[bufnr].filetype .. '", not lc3')
  end
  local attached = vim.wait(wait_ms, function()
    return next(vim.lsp.buf_get_clients(bufnr)) ~= nil
  end, 20)
  if not attached then
    fail('no client attached to the buffer')
    return
  end
  local client = select(2, next(vim.lsp.buf_get_clients(bufnr)))

  -- Rows files attach to the same server and get the converter's messages.
  for _, rows in ipairs({ { 'rows.bin', 'lc3bin', 'convert2' }, { 'rows.hex', 'lc3hex', 'convert16' } }) do
    local path = work .. '/' .. rows[1]
    vim.cmd('edit ' .. vim.fn.fnameescape(path))
    local rows_buf = vim.api.nvim_get_current_buf()
    if vim.bo[rows_buf].filetype ~= rows[2] then
      fail(rows[1] .. ' has the filetype "' .. vim.bo[rows_buf].filetype .. '", not ' .. rows[2])
    end
    expect_diagnostics(rows_buf, path, rows[1], rows[3])
  end
  vim.cmd('buffer ' .. bufnr)

  expect_diagnostics(bufnr, source, 'first pass')
  expect_definition(bufnr, '^%s+BRp%s+LOOP', 'LOOP', '^LOOP%s')

  -- The edited text replaces the buffer's lines; the client sends the change.
  local edited = work .. '/pass2.asm'
  vim.api.nvim_buf_set_lines(bufnr, 0, -1, false, read_lines(edited))
  expect_diagnostics(bufnr, edited, 'second pass after an edit')
  expect_definition(bufnr, '^%s+LEA%s+R1, TABLE', 'TABLE', '^TABLE%s')

  -- A label that is never defined has no definition.
  local line, text = line_of(bufnr, 'TOTAL')
  local none = request(bufnr, 'textDocument/definition',
    position_params(bufnr, line, text:find('TOTAL', 1, true)))
  if none ~= nil and not vim.tbl_isempty(none) then
    fail('definition of the undefined TOTAL: ' .. vim.inspect(none))
  end

  -- Completion at the start of an empty operand field.
  local halt_line = line_of(bufnr, '^%s+HALT')
  local completion = request(bufnr, 'textDocument/completion', position_params(bufnr, halt_line, 8))
  local items = completion and (completion.items or completion) or {}
  local labels = {}
  for _, item in ipairs(items) do
    labels[item.label] = true
  end
  for _, wanted in ipairs({ 'LOOP', 'TABLE', 'SUM', 'ADD', 'BRnzp', 'HALT', 'PUTS', '.ORIG', '.STRINGZ', 'R0', 'R7' }) do
    if not labels[wanted] then
      fail('completion lacks ' .. wanted)
    end
  end
  if labels['TOTAL'] then
    fail('completion offers TOTAL, which is never defined')
  end

  -- shutdown and exit: the server ends with status 0.
  local exit_code = nil
  local previous_exit = client.config.on_exit
  client.config.on_exit = function(code, signal, id)
    exit_code = code
    if previous_exit then
      previous_exit(code, signal, id)
    end
  end
  client.stop()
  if not vim.wait(wait_ms, function() return exit_code ~= nil end, 20) then
    fail('the server did not end after shutdown and exit')
  elseif exit_code ~= 0 then
    fail('the server ended with status ' .. exit_code .. ' after shutdown and exit')
  end
  return nil
end

local ok, result = pcall(run)
local verdict
if not ok then
  verdict = 'fail: ' .. tostring(result)
elseif result then
  verdict = result
elseif #failures > 0 then
  verdict = 'fail: ' .. table.concat(failures, '\n')
else
  verdict = 'ok'
end
local file = io.open(verdict_path, 'w')
file:write(verdict, '\n')
file:close()
vim.cmd('qall!')
