-- Quorvel's language server for LC-3 files in Neovim 0.7 and later:
-- sources (.asm) and the converter's rows (.bin, .hex).
-- Put this file in ~/.config/nvim/plugin/ (or source it from init.lua).
-- Set vim.g.quorvel_cli first if quorvel-cli is not on the PATH.

-- Neovim's own detection has already named .asm files "asm" by the time
-- these run (and may name .hex files "hex"): `set filetype` overrides it,
-- where `setfiletype` would leave it.
vim.cmd([[
  augroup quorvel_filetype
    autocmd!
    autocmd BufRead,BufNewFile *.asm set filetype=lc3
    autocmd BufRead,BufNewFile *.bin set filetype=lc3bin
    autocmd BufRead,BufNewFile *.hex set filetype=lc3hex
  augroup END
]])

local client_id = nil

vim.api.nvim_create_autocmd('FileType', {
  group = vim.api.nvim_create_augroup('quorvel_lsp', { clear = true }),
  pattern = { 'lc3', 'lc3bin', 'lc3hex' },
  callback = function(args)
    -- One server for every LC-3 buffer; a new one if it has stopped.
    if client_id == nil or vim.lsp.client_is_stopped(client_id) then
      client_id = vim.lsp.start_client({
        name = 'quorvel',
        cmd = { vim.g.quorvel_cli or 'quorvel-cli', 'lsp' },
        root_dir = vim.fn.getcwd(),
      })
    end
    if client_id ~= nil then
      vim.lsp.buf_attach_client(args.buf, client_id)
    end
  end,
})
